/*
 * Checks how an asset's content type is chosen: a known signature in the leading bytes decides,
 * otherwise the extension of the path, and otherwise the type is application/octet-stream.
 */
#include <gtest/gtest.h>

#include "core/assets/content_type.h"

using namespace vemora;

// The extension is matched without regard to case and belongs to the last path segment, so
// /a.html/r has none. A PNG cut to three bytes matches no signature, and .png is not among the
// extensions, so it ends as octet-stream.
TEST(AssetContentType, LeadingBytesFirstThenTheExtension) {
  struct Case {
    std::string_view path;
    // A row given as a plain literal ends at its first NUL: the woff2 row arrives as the four
    // bytes wOF2.
    std::string bytes;
    std::string_view type;
  };
  // The length is passed because the bytes contain NULs: 8 of signature, 4 of chunk length and 4
  // of chunk name.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const std::string ttf("\0\x01\0\0\0\x0a\0\x80", 8);
  for (const auto& [path, bytes, type] : {
           Case{"/images/first-screen.png", png, "image/png"},
           Case{"/fonts/PretendardVariable.woff2", "wOF2\0\x01\0\0", "application/font-woff"},
           Case{"/fonts/GmarketSansTTFBold.ttf", ttf, "application/font-sfnt"},
           Case{"/voices/interpreter-female.mp3", "ID3\x04\0\0", "audio/mpeg"},
           Case{"/voices/untagged.mp3", "\xFF\xFB\x90\x64", "audio/mpeg"},
           // The bytes win over a misleading name.
           Case{"/logo.txt", png, "image/png"},
           Case{"/_next/static/media/font.4f1e.bin", ttf, "application/font-sfnt"},
           Case{"/index.html", "<!DOCTYPE html>", "text/html"},
           Case{"/_next/static/chunks/8058-1f2e.js", "(self.webpackChunk", "text/javascript"},
           Case{"/_next/static/css/6df353647b57b2b3.css", "body{}", "text/css"},
           Case{"/icons/check.svg", "<svg xmlns=", "image/svg+xml"},
           Case{"/login.txt", "0:[\"$\"", "text/plain"},
           Case{"/favicon.ico", std::string("\0\0\x01\0\x01\0", 6), "image/vnd.microsoft.icon"},
           Case{"/INDEX.HTML", "<html>", "text/html"},
           Case{"/empty.html", "", "text/html"},
           // Neither tells: no listed format, no listed extension.
           Case{"/images/partial.png", "\x89PN", "application/octet-stream"},
           Case{"/manifest.json", "{}", "application/octet-stream"},
           Case{"/r", "<html>", "application/octet-stream"},
           Case{"/a.html/r", "<html>", "application/octet-stream"},
           Case{"/fonts/old.woff", "wOFF\0\x01\0\0", "application/octet-stream"},
       }) {
    std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
    EXPECT_EQ(asset_content_type(path, raw), type) << path;
  }
}
