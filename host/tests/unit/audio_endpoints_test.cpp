/*
 * Checks how a directory's listing of sound devices becomes the list sent to the page, and how
 * capture errors are worded. A scripted directory hands enumerate_audio_endpoints a fixed listing
 * or a failure.
 */
#include <gtest/gtest.h>

#include "core/audio/audio_endpoints.h"
#include "core/audio/capture_errors.h"

using namespace vemora;

namespace {

// Gives back the same outcome on each call, success or failure.
class ScriptedDirectory : public AudioDeviceDirectory {
 public:
  explicit ScriptedDirectory(Outcome<EndpointListing> listing) : listing_(std::move(listing)) {}
  Outcome<EndpointListing> list() override { return listing_; }

 private:
  Outcome<EndpointListing> listing_;
};

TEST(AudioEndpoints, CapturesFirstAndOnlyTheDefaultCaptureIsDefault) {
  // The default id names a render device here, and is_default still stays false for it.
  ScriptedDirectory dir(EndpointListing{"sink-a", {{"mic-a", "Mic A"}, {"mic-b", "Mic B"}}, {{"sink-a", "Speakers"}}});
  auto devices = enumerate_audio_endpoints(dir);
  ASSERT_TRUE(devices);
  EXPECT_EQ(to_json(devices.value()).dump(),
            R"([{"id":"mic-a","name":"Mic A","device_type":"capture","is_default":false},)"
            R"({"id":"mic-b","name":"Mic B","device_type":"capture","is_default":false},)"
            R"({"id":"sink-a","name":"Speakers","device_type":"render","is_default":false}])");

  // Now the default id belongs to the second capture device, so only that one is marked.
  ScriptedDirectory with_default(EndpointListing{"mic-b", {{"mic-a", ""}, {"mic-b", "Mic B"}}, {}});
  auto d = enumerate_audio_endpoints(with_default).value();
  EXPECT_FALSE(d[0].is_default);
  EXPECT_TRUE(d[1].is_default);
}

TEST(AudioEndpoints, NoDevicesIsAnEmptyListAndAnUnreachableDirectoryAnError) {
  ScriptedDirectory empty(EndpointListing{});
  EXPECT_EQ(to_json(enumerate_audio_endpoints(empty).value()).dump(), "[]");
  ScriptedDirectory down(Outcome<EndpointListing>::failure("Connection refused"));
  // The directory's own message is kept behind a prefix.
  EXPECT_EQ(enumerate_audio_endpoints(down).error(), "DeviceEnumerator: Connection refused");
}

TEST(CaptureErrors, ShowTheHresultInTheFixedForm) {
  // With a code the message is wrapped and the code printed in hex; without one the message stands
  // alone.
  EXPECT_EQ(describe({0x8889000A, "Device or resource busy"}),
            "Error { code: HRESULT(0x8889000A), message: \"Device or resource busy\" }");
  EXPECT_EQ(describe({std::nullopt, "plain"}), "plain");
}

}  // namespace
