// The sound-field core: one first-order B-format sample at a time is turned,
// zoomed, decoded to stereo and given its reverb feeds.
//
// A plain class on purpose: public settings that the owner writes directly,
// no constructor, no virtual calls.  Components are W, X, Y, Z with X front,
// Y left, Z up and W carrying the pressure with a 1/sqrt(2) weight.
#pragma once

class Decoder {
public:
    // Settings (degrees, zoom factor, dB).  No operation changes them.
    double Rotate;
    double Tilt;
    double Tumble;
    double Zoom;
    int ZoomMethod;   // 0 dominance, 1 press, 2 push, 3 focus
    double Width;
    double Pattern;   // 0 figure-of-eight .. 1 omni
    int Mode;         // 0 XY, 1 MS
    double RearVerb;
    double HiVerb;

    // Scratch: the first component of a turn, and the input of a zoom.
    double temp;
    double temp2[4];

    // The stereo sample of the latest decode, feeds included.
    double outputL;
    double outputR;

    // The whole chain: rotate, tilt, tumble, zoom, decoder, rear feed,
    // high feed, each stage only when its setting is non-zero.
    void stereoDecoder(double& W, double& X, double& Y, double& Z);

    double degRad(double degrees);
    double radDeg(double radians);

    void rotateField(double& a, double& b);
    void tiltField(double& a, double& b);
    void tumbleField(double& a, double& b);

    void dominanceZoom(double& W, double& X, double& Y, double& Z);
    void pressZoom(double& W, double& X, double& Y, double& Z);
    void pushZoom(double& W, double& X, double& Y, double& Z);
    void focusZoom(double& W, double& X, double& Y, double& Z);

    void xyDecode(double& W, double& X, double& Y, double& Z);
    void msDecode(double& W, double& X, double& Y, double& Z);
    void rearVerb(double& W, double& X, double& Y, double& Z);
    void hiVerb(double& W, double& X, double& Y, double& Z);
};
