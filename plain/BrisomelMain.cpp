// The factory the reduced module's entry calls.
#include "Brisomel.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) { return new plain::Brisomel(audioMaster); }
