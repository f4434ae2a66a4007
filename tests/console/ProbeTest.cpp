// BrisomelProbe as a user meets it: whole transcripts of the dialogue,
// written out by hand from the documented line-by-line behaviour
// and stated values, and the behaviour of failed reads (end of input, text
// that is not a number), which ends the program at once with a status and
// one line on standard error.
#include <string>

#include <gtest/gtest.h>

#include "ProbeProcess.h"

namespace {

using brisomel_test::ProbeProcess;
using brisomel_test::ProbeResult;
using brisomel_test::ProbeStdin;
using brisomel_test::runProbe;

// The shared strings below are built from one another, so order matters: constants within one
// source file are initialised from top to bottom, and kAsk and kMenu must stay above the strings
// that join them. One prompt covers two numbers, and nothing is printed between them, so a failure
// at the azimuth and one at the elevation leave the same output.
const std::string kAsk = "Provide Azimuth then Elevation\n";
const std::string kMenu =
    "Selection\n"
    " 1=Rotation\n"
    " 2=Tilt\n"
    " 3=Tumble\n"
    " 4=Dominance\n"
    " 5=Press\n"
    " 6=Push\n"
    " 7=Focus\n"
    " 8=xyDecode\n"
    " 9=msDecode\n";
// Ends where the probe waits for the reply. The extra "\n" that the tests append after it is
// printed only once a reply has been read; input that ends at this question leaves it out.
const std::string kRepeat = "\nRepeat? y for yes.\n";
// Namespace scope matters here: the tables of failed reads keep the c_str() of this string, so it
// has to outlive them.
const std::string kEndOfInput = "BrisomelProbe: input ended before a number was read\n";

// The part of a pass up to and including the menu, for a front source.
const std::string kFrontUpToMenu = kAsk +
                                   "\n"
                                   "w_in = 0.707107\n"
                                   "x_in = 1\n"
                                   "y_in = 0\n"
                                   "z_in = 0\n"
                                   "\n" +
                                   kMenu;

// Requires an empty standard error as well as status 0, so a stray diagnostic fails a run whose
// transcript is right. These are EXPECT checks, so the caller still goes on to compare the output,
// which helps to explain a bad exit.
void expectNormalEnd(const ProbeResult& r) {
    EXPECT_FALSE(r.timedOut);
    EXPECT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// ---- Rotations and the menu -------------------------------------------------------------

TEST(ProbeDialogue, DocumentedPassLineByLine) {
    // The words are azimuth 0, elevation 0, selection 1, rotation 90 and the reply n.
    const ProbeResult r = runProbe("0 0\n1\n90\nn\n");
    expectNormalEnd(r);
    // Spelled out in full instead of joined from kAsk, kMenu and kRepeat, so this check stands
    // even if one of those is edited. The rotation turns x = 1 into cos 90°, which in double
    // arithmetic is 6.12323e-17 and not 0; the transcripts keep such residues as printed.
    EXPECT_EQ(r.out,
              "Provide Azimuth then Elevation\n"
              "\n"
              "w_in = 0.707107\n"
              "x_in = 1\n"
              "y_in = 0\n"
              "z_in = 0\n"
              "\n"
              "Selection\n"
              " 1=Rotation\n"
              " 2=Tilt\n"
              " 3=Tumble\n"
              " 4=Dominance\n"
              " 5=Press\n"
              " 6=Push\n"
              " 7=Focus\n"
              " 8=xyDecode\n"
              " 9=msDecode\n"
              "Enter rotation in degrees:\n"
              "\n"
              "w new = 0.707107\n"
              "x new = 6.12323e-17\n"
              "y new = 1\n"
              "z new = 0\n"
              "\n"
              "Calculate azimuth = 90\n"
              "Calculate elevation = 0\n"
              "\n"
              "Repeat? y for yes.\n"
              "\n");
}

TEST(ProbeDialogue, TiltOfALeftSource) {
    // The tilt acts on y and z and leaves x alone: y = 1 becomes cos 90° = 6.12323e-17 and z
    // becomes sin 90° = 1. Now x and y hold the same tiny residue, and the angle of two equal
    // positive parts is 45, hence the azimuth of 45 for a source that is overhead.
    const ProbeResult r = runProbe("90 0 2 90 n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kAsk +
                         "\n"
                         "w_in = 0.707107\n"
                         "x_in = 6.12323e-17\n"
                         "y_in = 1\n"
                         "z_in = 0\n"
                         "\n" +
                         kMenu +
                         "Enter tilt in degrees:\n"
                         "\n"
                         "w new = 0.707107\n"
                         "x new = 6.12323e-17\n"
                         "y new = 6.12323e-17\n"
                         "z new = 1\n"
                         "\n"
                         "Calculate azimuth = 45\n"
                         "Calculate elevation = 90\n" +
                         kRepeat + "\n");
}

TEST(ProbeDialogue, TumbleOfAFrontSource) {
    // The tumble acts on x and z: x = 1 becomes 6.12323e-17 and z becomes 1. Since y stays exactly
    // 0 and x is still positive, the azimuth remains 0, unlike the 45 in the tilt test.
    const ProbeResult r = runProbe("0 0 3 90 n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kFrontUpToMenu +
                         "Enter tumble in degrees:\n"
                         "\n"
                         "w new = 0.707107\n"
                         "x new = 6.12323e-17\n"
                         "y new = 0\n"
                         "z new = 1\n"
                         "\n"
                         "Calculate azimuth = 0\n"
                         "Calculate elevation = 90\n" +
                         kRepeat + "\n");
}

TEST(ProbeDialogue, SelectionsOutsideTheMenuDoNothing) {
    // The values lie just below the menu, just above it, below zero and at the largest 32-bit int,
    // which still reads as a valid selection. A larger number fails the read instead, as the "huge
    // selection" case shows.
    for (const char* selection : {"0", "10", "-3", "2147483647"}) {
        SCOPED_TRACE(selection);
        // No number follows the selection, so "n" must be taken as the reply. If one of these
        // selections asked for a value, "n" would fail as a number and end the probe with status
        // 2.
        const ProbeResult r = runProbe(std::string("270 0 ") + selection + " n");
        expectNormalEnd(r);
        // The azimuth goes in as 270 and comes back as -90, because it is worked out again from x
        // and y, not copied from the input. The new values equal the input values, which shows
        // that nothing was applied.
        EXPECT_EQ(r.out, kAsk +
                             "\n"
                             "w_in = 0.707107\n"
                             "x_in = -1.83697e-16\n"
                             "y_in = -1\n"
                             "z_in = 0\n"
                             "\n" +
                             kMenu +
                             "\n"
                             "w new = 0.707107\n"
                             "x new = -1.83697e-16\n"
                             "y new = -1\n"
                             "z new = 0\n"
                             "\n"
                             "Calculate azimuth = -90\n"
                             "Calculate elevation = 0\n" +
                             kRepeat + "\n");
    }
}

TEST(ProbeDialogue, SourceBehind) {
    // sin 180° comes out as 1.22465e-16, a tiny positive y, so the azimuth is reported as +180.
    // The sign of y alone decides between 180 and -180 for a source straight behind.
    const ProbeResult r = runProbe("180 0 0 n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kAsk +
                         "\n"
                         "w_in = 0.707107\n"
                         "x_in = -1\n"
                         "y_in = 1.22465e-16\n"
                         "z_in = 0\n"
                         "\n" +
                         kMenu +
                         "\n"
                         "w new = 0.707107\n"
                         "x new = -1\n"
                         "y new = 1.22465e-16\n"
                         "z new = 0\n"
                         "\n"
                         "Calculate azimuth = 180\n"
                         "Calculate elevation = 0\n" +
                         kRepeat + "\n");
}

TEST(ProbeDialogue, ElevationPastTheZenithGivesNegativeZero) {
    // cos 100° is negative, so y = sin 0° * cos 100° is 0 times a negative number, which is -0 in
    // floating point. With x negative as well, that sign makes the azimuth -180 where +0 would
    // give 180. The elevation comes back as 80, because 100 degrees up from the front is the same
    // direction as 80 degrees up from behind.
    const ProbeResult r = runProbe("0 100 0 n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kAsk +
                         "\n"
                         "w_in = 0.707107\n"
                         "x_in = -0.173648\n"
                         "y_in = -0\n"
                         "z_in = 0.984808\n"
                         "\n" +
                         kMenu +
                         "\n"
                         "w new = 0.707107\n"
                         "x new = -0.173648\n"
                         "y new = -0\n"
                         "z new = 0.984808\n"
                         "\n"
                         "Calculate azimuth = -180\n"
                         "Calculate elevation = 80\n" +
                         kRepeat + "\n");
}

TEST(ProbeDialogue, OverheadSourceKeepsItsAzimuth) {
    // cos 90° is 6.12323e-17 and not 0, so x = cos 37° * 6.12323e-17 = 4.89023e-17 and y = sin 37°
    // * 6.12323e-17 = 3.68505e-17. Their ratio still holds the angle, which is why 37 comes back.
    // Rounding such small parts to zero in the probe would change this transcript.
    const ProbeResult r = runProbe("37 90 0 n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kAsk +
                         "\n"
                         "w_in = 0.707107\n"
                         "x_in = 4.89023e-17\n"
                         "y_in = 3.68505e-17\n"
                         "z_in = 1\n"
                         "\n" +
                         kMenu +
                         "\n"
                         "w new = 0.707107\n"
                         "x new = 4.89023e-17\n"
                         "y new = 3.68505e-17\n"
                         "z new = 1\n"
                         "\n"
                         "Calculate azimuth = 37\n"
                         "Calculate elevation = 90\n" +
                         kRepeat + "\n");
}

// Three passes: a fresh Decoder each time (the tilt of the second pass is not
// affected by the rotation of the first), ended by "n".
TEST(ProbeDialogue, MultiPassSession) {
    // Mixes line ends and spaces between the words, which must make no difference. In the second
    // pass a tilt leaves a front source where it is, at x = 1; had the first pass's y = 1 been
    // carried over, the tilt would have moved it up to z = 1.
    const ProbeResult r = runProbe("0 0\n1\n90\ny\n0\n0\n2\n90\ny\n90 0 0 n\n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kFrontUpToMenu +
                         "Enter rotation in degrees:\n"
                         "\n"
                         "w new = 0.707107\n"
                         "x new = 6.12323e-17\n"
                         "y new = 1\n"
                         "z new = 0\n"
                         "\n"
                         "Calculate azimuth = 90\n"
                         "Calculate elevation = 0\n" +
                         kRepeat + "\n" + kFrontUpToMenu +
                         "Enter tilt in degrees:\n"
                         "\n"
                         "w new = 0.707107\n"
                         "x new = 1\n"
                         "y new = 0\n"
                         "z new = 0\n"
                         "\n"
                         "Calculate azimuth = 0\n"
                         "Calculate elevation = 0\n" +
                         kRepeat + "\n" + kAsk +
                         "\n"
                         "w_in = 0.707107\n"
                         "x_in = 6.12323e-17\n"
                         "y_in = 1\n"
                         "z_in = 0\n"
                         "\n" +
                         kMenu +
                         "\n"
                         "w new = 0.707107\n"
                         "x new = 6.12323e-17\n"
                         "y new = 1\n"
                         "z new = 0\n"
                         "\n"
                         "Calculate azimuth = 90\n"
                         "Calculate elevation = 0\n" +
                         kRepeat + "\n");
}

// The pass printed for "0 0 0" followed by the reply.
const std::string kIdleFrontPass = kFrontUpToMenu +
                                   "\n"
                                   "w new = 0.707107\n"
                                   "x new = 1\n"
                                   "y new = 0\n"
                                   "z new = 0\n"
                                   "\n"
                                   "Calculate azimuth = 0\n"
                                   "Calculate elevation = 0\n" +
                                   kRepeat + "\n";

// The whole word is compared, not its first letter, so "yes" and "yy" end the program just as "n"
// does, and quotation marks count as part of the word.
TEST(ProbeDialogue, OnlyExactlyLowerCaseYRepeats) {
    for (const char* reply : {"Y", "yes", "n", "yy", "\"y\"", "0"}) {
        SCOPED_TRACE(reply);
        // The second line of input is bait: if the reply were taken as a yes, another full pass
        // would be printed and the comparison with a single pass would fail.
        const ProbeResult r = runProbe(std::string("0 0 0 ") + reply + "\n0 0 0 y\n");
        expectNormalEnd(r);
        EXPECT_EQ(r.out, kIdleFrontPass);
    }
    // The counterpart to the loop: without it, a probe that ignored all replies and stopped after
    // one pass would satisfy the checks above.
    const ProbeResult r = runProbe("0 0 0 y\n0 0 0 n\n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kIdleFrontPass + kIdleFrontPass);
}

TEST(ProbeDialogue, CommandLineArgumentsAreIgnored) {
    // The expected text and status are the same as for a plain "0 0 0 n", so an argument that was
    // taken as input or as an option would show up as a difference.
    const ProbeResult r = runProbe("0 0 0 n", ProbeStdin::pipe, /*withArguments=*/true);
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kIdleFrontPass);
}

// Standard extraction: a number ends where the text stops being one, and the
// rest of the word is the next read ("1.5" is selection 1, then rotation .5).
TEST(ProbeDialogue, NumbersAreReadByStreamExtraction) {
    // Tab, carriage return and line feed all count as white space. The selection is read as an
    // integer, so "1.5n" gives 1 and stops at the point; the rotation then takes ".5" and stops at
    // "n", which is left as the reply. The result is x = cos 0.5° = 0.999962 and y = sin 0.5° =
    // 0.00872654.
    const ProbeResult r = runProbe("0\t0\r\n1.5n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kFrontUpToMenu +
                         "Enter rotation in degrees:\n"
                         "\n"
                         "w new = 0.707107\n"
                         "x new = 0.999962\n"
                         "y new = 0.00872654\n"
                         "z new = 0\n"
                         "\n"
                         "Calculate azimuth = 0.5\n"
                         "Calculate elevation = 0\n" +
                         kRepeat + "\n");
}

// ---- Zooms and stereo decoders -------------------------------------------------------------

TEST(ProbeDialogue, XYDecodeOfAFrontSource) {
    // Width 45 and pattern 0.5 give 0.5 + 0.5 * cos 45° = 0.853553. A front source lies equally
    // far from both sides, so the two outputs are equal. The Output lines come between the angles
    // and the repeat question, and the decode leaves w, x, y and z as they were.
    const ProbeResult r = runProbe("0 0 8 45 0.5 n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kFrontUpToMenu +
                         "Enter Width and Pattern\n"
                         "\n"
                         "w new = 0.707107\n"
                         "x new = 1\n"
                         "y new = 0\n"
                         "z new = 0\n"
                         "\n"
                         "Calculate azimuth = 0\n"
                         "Calculate elevation = 0\n"
                         "\n"
                         "Output Left = 0.853553\n"
                         "Output Right = 0.853553\n" +
                         kRepeat + "\n");
}

// The left-source twin of kFrontUpToMenu, for azimuth 90 and elevation 0; x is the residue of cos
// 90°.
const std::string kLeftUpToMenu = kAsk +
                                  "\n"
                                  "w_in = 0.707107\n"
                                  "x_in = 6.12323e-17\n"
                                  "y_in = 1\n"
                                  "z_in = 0\n"
                                  "\n" +
                                  kMenu;

// Serves selections 8 and 9 alike: both show the same prompt and leave the source unchanged, so
// their transcripts differ only in the Output lines.
const std::string kLeftUnchangedAfterPrompt =
    "Enter Width and Pattern\n"
    "\n"
    "w new = 0.707107\n"
    "x new = 6.12323e-17\n"
    "y new = 1\n"
    "z new = 0\n"
    "\n"
    "Calculate azimuth = 90\n"
    "Calculate elevation = 0\n";

TEST(ProbeDialogue, XYAndMSDecodeOfALeftSource) {
    // The reply "y" puts both decodes in one process. For XY the source is 45 degrees off one side
    // and 135 off the other: 0.5 + 0.5 * 0.707107 = 0.853553 on the left and 0.5 - 0.5 * 0.707107
    // = 0.146447 on the right. For MS the two outputs are 0.353553 plus and minus 0.707107, so the
    // right one is negative.
    const ProbeResult r = runProbe("90 0 8 45 0.5 y 90 0 9 45 0.5 n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kLeftUpToMenu + kLeftUnchangedAfterPrompt +
                         "\n"
                         "Output Left = 0.853553\n"
                         "Output Right = 0.146447\n" +
                         kRepeat + "\n" + kLeftUpToMenu + kLeftUnchangedAfterPrompt +
                         "\n"
                         "Output Left = 1.06066\n"
                         "Output Right = -0.353553\n" +
                         kRepeat + "\n");
}

TEST(ProbeDialogue, ZoomsOfAFrontSource) {
    struct Row {
        // Spliced into the probe's input, so it must be the menu digit as a user types it.
        const char* selection;
        // Held as printed text, not as a number, because it is pasted into the expected transcript
        // and has to match the probe's six-digit output exactly.
        const char* w;
        const char* x;
    };
    // Only w and x vary between rows; y and z stay 0 for a front source under all four zooms. For
    // dominance, 10^(24/20) = 15.8489, so x = 1 becomes 15.8489 and w = 0.707107 becomes 11.2069.
    // At factor 100 the other three leave a front source unchanged.
    const Row rows[] = {
        {"4", "11.2069", "15.8489"},  // dominance: W and X scaled by 10^(24/20)
        {"5", "0.707107", "1"},       // press
        {"6", "0.707107", "1"},       // push
        {"7", "0.707107", "1"},       // focus
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.selection);
        // 100 is the upper end of the range named in the prompt.
        const ProbeResult r = runProbe(std::string("0 0 ") + row.selection + " 100 n");
        expectNormalEnd(r);
        EXPECT_EQ(r.out, kFrontUpToMenu + "Enter Zoom factor, -100 to 100:\n" + "\n" + "w new = " + row.w + "\n" +
                             "x new = " + row.x + "\n" +
                             "y new = 0\n"
                             "z new = 0\n"
                             "\n"
                             "Calculate azimuth = 0\n"
                             "Calculate elevation = 0\n" +
                             kRepeat + "\n");
    }
}

// The prompts are flushed before the probe waits: a user (here a pipe) sees
// each prompt before typing the answer.
TEST(ProbeDialogue, PromptsAppearBeforeTheProbeWaits) {
    // Uses ProbeProcess directly, because runProbe hands over the whole input at once: with that,
    // a probe that held its prompts back until exit would still produce the right transcript.
    ProbeProcess probe;
    // ASSERT stops the test at the first prompt that does not come, since each later answer
    // depends on it; the output so far is printed to show where the dialogue got stuck.
    ASSERT_TRUE(probe.waitForOutputEnding(kAsk)) << probe.outputSoFar();
    probe.send("0 0\n");
    ASSERT_TRUE(probe.waitForOutputEnding(kMenu)) << probe.outputSoFar();
    probe.send("8\n");
    ASSERT_TRUE(probe.waitForOutputEnding("Enter Width and Pattern\n")) << probe.outputSoFar();
    probe.send("45\n");
    // Sent straight after the width, with no wait in between, because the single prompt asks for
    // both numbers and the probe prints nothing after reading the first.
    probe.send("0.5\n");
    ASSERT_TRUE(probe.waitForOutputEnding(kRepeat)) << probe.outputSoFar();
    probe.send("y\n");
    ASSERT_TRUE(probe.waitForOutputEnding("\n" + kAsk)) << probe.outputSoFar();
    probe.send("0 0 0 n\n");
    // finish() closes the input and collects the exit. The text was already checked piece by piece
    // above, so only the manner of the ending is left to verify.
    const ProbeResult r = probe.finish();
    expectNormalEnd(r);
}

// ---- Failed reads ---------------------------------------------------------

struct FailedRead {
    // Shown by SCOPED_TRACE when a case fails; it plays no part in the comparison.
    const char* name;
    // A C string, so it ends at its first NUL byte. Input that contains NUL has to go to runProbe
    // as a std::string with an explicit length, as the control-character test does.
    const char* input;
    std::string out;  // what standard output holds when the probe stops
    // 1 when the input ends before a number, 2 when a word is there but cannot be used as one, and
    // 0 when the input ends at the repeat question.
    int status;
    // Not owned: it must point to a literal or to a string that outlives the case, such as
    // kEndOfInput.
    const char* err;
};

// Reads only out, status and err from the case, so callers without a table may leave name and
// input as fillers. Output is compared in full, which also proves that nothing is printed after
// the failed read, such as results worked out from a missing number.
void expectFailedRead(const FailedRead& c, const ProbeResult& r) {
    EXPECT_FALSE(r.timedOut) << "the probe did not end";
    EXPECT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
}

// Each of these strings stops right after the prompt, the last thing printed before the read that
// fails.
const std::string kAfterRotationPrompt = kFrontUpToMenu + "Enter rotation in degrees:\n";
const std::string kAfterTiltPrompt = kFrontUpToMenu + "Enter tilt in degrees:\n";
const std::string kAfterTumblePrompt = kFrontUpToMenu + "Enter tumble in degrees:\n";
// Shared by selections 4 to 7, which show the same prompt.
const std::string kAfterZoomPrompt = kFrontUpToMenu + "Enter Zoom factor, -100 to 100:\n";
const std::string kAfterDecoderPrompt = kFrontUpToMenu + "Enter Width and Pattern\n";

// Some inputs end right after a digit and others after white space, because both must behave
// alike: in "0 0 2" the 2 touches the end of input and still counts as a full selection, as the
// tilt prompt in the expected output shows.
TEST(ProbeFailedReads, EndOfInputAtEveryReadPoint) {
    const FailedRead cases[] = {
        {"azimuth, empty input", "", kAsk, 1, kEndOfInput.c_str()},
        {"azimuth, white space only", " \n\t\n", kAsk, 1, kEndOfInput.c_str()},
        {"elevation", "0", kAsk, 1, kEndOfInput.c_str()},
        {"selection", "0 0\n", kFrontUpToMenu, 1, kEndOfInput.c_str()},
        {"rotation", "0 0 1\n", kAfterRotationPrompt, 1, kEndOfInput.c_str()},
        {"tilt", "0 0 2", kAfterTiltPrompt, 1, kEndOfInput.c_str()},
        {"tumble", "0 0 3 ", kAfterTumblePrompt, 1, kEndOfInput.c_str()},
        {"dominance", "0 0 4", kAfterZoomPrompt, 1, kEndOfInput.c_str()},
        {"press", "0 0 5", kAfterZoomPrompt, 1, kEndOfInput.c_str()},
        {"push", "0 0 6", kAfterZoomPrompt, 1, kEndOfInput.c_str()},
        {"focus", "0 0 7", kAfterZoomPrompt, 1, kEndOfInput.c_str()},
        {"xy width", "0 0 8", kAfterDecoderPrompt, 1, kEndOfInput.c_str()},
        {"xy pattern", "0 0 8 45", kAfterDecoderPrompt, 1, kEndOfInput.c_str()},
        {"ms width", "0 0 9\n", kAfterDecoderPrompt, 1, kEndOfInput.c_str()},
        {"ms pattern", "0 0 9 45\n", kAfterDecoderPrompt, 1, kEndOfInput.c_str()},
        // At the repeat question the end of input is a normal end.
        {"reply", "0 0 0\n", kIdleFrontPass.substr(0, kIdleFrontPass.size() - 1), 0, ""},
        {"reply after white space", "0 0 0\n\n  \n", kIdleFrontPass.substr(0, kIdleFrontPass.size() - 1), 0, ""},
        // "y" then nothing: the next pass finds no azimuth.
        {"azimuth of the next pass", "0 0 0 y", kIdleFrontPass + kAsk, 1, kEndOfInput.c_str()},
        {"elevation of the next pass", "0 0 0 y\n5\n", kIdleFrontPass + kAsk, 1, kEndOfInput.c_str()},
    };
    // Every case gets a process of its own, and a failed EXPECT does not end the loop, so one run
    // reports all the cases that break.
    for (const FailedRead& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailedRead(c, runProbe(c.input));
    }
}

// The message must quote the whole word, including characters that a number could start with, as
// in "1e", "--5" or "-". "nan" and "inf" are refused as well. In "0 0abc 1" the elevation is read
// as 0 and "abc" fails only at the selection, so the menu is already in the output.
TEST(ProbeFailedReads, TextThatIsNotANumberAtEveryNumberRead) {
    const FailedRead cases[] = {
        {"azimuth", "abc 0 0 n", kAsk, 2, "BrisomelProbe: expected a number, got \"abc\"\n"},
        {"elevation", "0 north 0 n", kAsk, 2, "BrisomelProbe: expected a number, got \"north\"\n"},
        {"selection", "0 0 one 90 n", kFrontUpToMenu, 2, "BrisomelProbe: expected a number, got \"one\"\n"},
        {"rotation", "0 0 1 ninety n", kAfterRotationPrompt, 2,
         "BrisomelProbe: expected a number, got \"ninety\"\n"},
        {"tilt", "0 0 2 x", kAfterTiltPrompt, 2, "BrisomelProbe: expected a number, got \"x\"\n"},
        {"tumble", "0 0 3 --5", kAfterTumblePrompt, 2, "BrisomelProbe: expected a number, got \"--5\"\n"},
        {"dominance", "0 0 4 nan", kAfterZoomPrompt, 2, "BrisomelProbe: expected a number, got \"nan\"\n"},
        {"press", "0 0 5 inf", kAfterZoomPrompt, 2, "BrisomelProbe: expected a number, got \"inf\"\n"},
        {"push", "0 0 6 .", kAfterZoomPrompt, 2, "BrisomelProbe: expected a number, got \".\"\n"},
        {"focus", "0 0 7 1e", kAfterZoomPrompt, 2, "BrisomelProbe: expected a number, got \"1e\"\n"},
        {"xy width", "0 0 8 wide 0.5", kAfterDecoderPrompt, 2, "BrisomelProbe: expected a number, got \"wide\"\n"},
        {"xy pattern", "0 0 8 45 cardioid", kAfterDecoderPrompt, 2,
         "BrisomelProbe: expected a number, got \"cardioid\"\n"},
        {"ms width", "0 0 9 - 0.5", kAfterDecoderPrompt, 2, "BrisomelProbe: expected a number, got \"-\"\n"},
        {"ms pattern", "0 0 9 45 +", kAfterDecoderPrompt, 2, "BrisomelProbe: expected a number, got \"+\"\n"},
        // The rest of a word after a number is the next read.
        {"rest of a word", "0 0abc 1", kFrontUpToMenu, 2, "BrisomelProbe: expected a number, got \"abc\"\n"},
        {"next pass", "0 0 0 y\nq", kIdleFrontPass + kAsk, 2, "BrisomelProbe: expected a number, got \"q\"\n"},
        // Numbers beyond the type's range fail standard extraction too.
        {"huge azimuth", "1e999 0", kAsk, 2, "BrisomelProbe: number out of range, got \"1e999\"\n"},
        {"huge selection", "0 0 99999999999", kFrontUpToMenu, 2,
         "BrisomelProbe: number out of range, got \"99999999999\"\n"},
        {"very negative selection", "0 0 -99999999999", kFrontUpToMenu, 2,
         "BrisomelProbe: number out of range, got \"-99999999999\"\n"},
    };
    for (const FailedRead& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailedRead(c, runProbe(c.input));
    }
}

TEST(ProbeFailedReads, NoStandardInputAtAll) {
    // Both modes must act like an empty pipe: the first prompt still appears, then the run ends
    // with status 1. A closed descriptor makes the read itself fail, and the probe must report
    // that as the end of input too.
    for (ProbeStdin mode : {ProbeStdin::devNull, ProbeStdin::closed}) {
        SCOPED_TRACE(mode == ProbeStdin::devNull ? "/dev/null" : "closed");
        const ProbeResult r = runProbe("", mode);
        expectFailedRead({"no input", "", kAsk, 1, kEndOfInput.c_str()}, r);
    }
}

// ---- Huge and odd input ---------------------------------------------------

TEST(ProbeOddInput, LongWordIsQuotedShortAndEndsTheProbe) {
    // All digits, yet the expected message is "expected a number" and not "number out of range": a
    // word this long is rejected for its length. The message quotes only the beginning of it
    // followed by dots, so standard error stays one short line.
    const std::string word(200000, '7');
    const ProbeResult r = runProbe("0 " + word + " 0 n");
    expectFailedRead({"long", "", kAsk, 2,
                      "BrisomelProbe: expected a number, got \"7777777777777777777777777777777777777777...\"\n"},
                     r);
}

TEST(ProbeOddInput, ControlCharactersAreEscapedInTheMessage) {
    // The length 13 is needed because the text holds a NUL byte, at which a std::string built from
    // a plain C string would stop. It counts six characters of "0 0 1 ", then a, NUL, b, 0x1b, the
    // quotation mark, the backslash and 0xff. Change the number together with the text. In the
    // message the three unprintable bytes appear as \xHH, while the quotation mark and the
    // backslash get a backslash in front.
    const ProbeResult r = runProbe(std::string("0 0 1 a\0b\x1b\"\\\xff", 13) + " n");
    expectFailedRead({"control", "", kAfterRotationPrompt, 2,
                      "BrisomelProbe: expected a number, got \"a\\x00b\\x1b\\\"\\\\\\xff\"\n"},
                     r);
}

TEST(ProbeOddInput, HugeReplyIsNotY) {
    // The reply is 1,048,577 letters y in one word. Were it cut down to its first letter, it would
    // match, and the "0 0 0 y" after it would print a second pass.
    const ProbeResult r = runProbe("0 0 0 y" + std::string(1 << 20, 'y') + "\n0 0 0 y\n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kIdleFrontPass);
}

TEST(ProbeOddInput, LotsOfWhiteSpaceBetweenNumbers) {
    // About a million line ends in each of the three gaps: white space is skipped however long it
    // runs, and the length limit on words does not apply to it.
    const std::string gap(1 << 20, '\n');
    const ProbeResult r = runProbe("0" + gap + "0" + gap + "0" + gap + "n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kIdleFrontPass);
}

TEST(ProbeOddInput, LongNumberWithinTheLimitIsAccepted) {
    // 4000 characters: still a number, read like any other.
    const std::string zeros = "0." + std::string(3997, '0') + "1";
    // The value is 10^-3998, far below the smallest double, and must be read as azimuth 0, not
    // refused as out of range like 1e999. Together with the 200000-digit word above, this places
    // the length limit somewhere between 4000 and 200000 characters.
    const ProbeResult r = runProbe(zeros + " 0 0 n");
    expectNormalEnd(r);
    EXPECT_EQ(r.out, kIdleFrontPass);
}

TEST(ProbeOddInput, ManyPassesEndNormally) {
    std::string input;
    std::string expected;
    // Input and expected output grow together, one identical pass per turn, so anything carried
    // over from one pass to the next would show as a difference.
    for (int i = 0; i < 200; ++i) {
        input += "0 0 0 y\n";
        expected += kIdleFrontPass;
    }
    const ProbeResult r = runProbe(input);
    // The input ends after the last "y": the next pass finds no azimuth.
    expectFailedRead({"many", "", expected + kAsk, 1, kEndOfInput.c_str()}, r);
}

}  // namespace
