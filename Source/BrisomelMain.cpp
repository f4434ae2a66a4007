// The factory the module's entry calls: one Brisomel per call.
#include "Brisomel.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) { return new Brisomel(audioMaster); }
