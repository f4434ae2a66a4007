// How the effect gets its editor: MyEditor (GUI.cpp) in a build with the
// editor kit, none (NoEditor.cpp) in a build without one, so that hosts see
// no editor at all rather than one that cannot open.
#pragma once

class AEffEditor;
class AudioEffect;

// The editor for the effect, registered with it; null when the build has none.
AEffEditor* createEditor(AudioEffect* effect);
