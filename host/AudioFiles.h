// Facts of audio files that libsndfile does not tell.
#pragma once

#include <cstdint>
#include <string>

namespace hostaudio {

// The number of frames the header of a RIFF, RF64 or BW64 WAVE file
// declares, or -1 when the file is not one or its header leaves the length
// open (a streaming writer's 0 or 0xFFFFFFFF).  libsndfile quietly shortens
// a truncated file's length to what is there; comparing with this says so.
int64_t declaredFrames(const std::string& path);

}  // namespace hostaudio
