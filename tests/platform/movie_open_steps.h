#pragma once
// The movie tests' opening of a stream: every set-up and open step in their order.
#include <string>

#include "platform/movie_stream.h"

namespace movie_test {

// Runs the set-up and open steps of stream in order: the name of the first that fails, ""
// when all pass. sample and rect are then the sample's surface and its picture's rectangle.
inline std::string open_steps(platform::MovieStream& stream, platform::Presenter* presenter, const std::string& path,
                              platform::PresentSurface*& sample, platform::Rect& rect) {
  if (!stream.Initialize()) return "Initialize";
  if (!stream.AddVideo(presenter)) return "AddVideo";
  if (!stream.AddAudio()) return "AddAudio";
  if (!stream.OpenFile(path)) return "OpenFile";
  if (!stream.FindVideoStream()) return "FindVideoStream";
  if (!stream.OpenVideoDecoder()) return "OpenVideoDecoder";
  if (!stream.CreateSample()) return "CreateSample";
  sample = stream.SampleSurface(rect);
  return sample ? "" : "SampleSurface";
}

}  // namespace movie_test
