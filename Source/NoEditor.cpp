// The effect's editor in a build without the editor kit (Windows, until the
// kit has a window back end there): none, so the effect carries no editor
// flag and hosts offer only their own controls.
#include "EditorFactory.h"

AEffEditor* createEditor(AudioEffect*) { return nullptr; }
