// How the effect gets its editor: MyEditor (GUI.cpp), made by the factory
// that the effect's module links.
#pragma once

class AEffEditor;
class AudioEffect;

// The editor for the effect, registered with it; null when there is none.
AEffEditor* createEditor(AudioEffect* effect);
