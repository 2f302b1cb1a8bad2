#!/usr/bin/python3
"""Writes the placeholder media of web/public: tiny but valid files of the format each asset
will have (PNG, SVG, ICO, MP3, TTF, WOFF2), made locally. The fonts are subsets of DejaVu
(Debian's fonts-dejavu-core); fontTools and brotli come from python3-fonttools and python3-brotli.
Run it again only to regenerate them; its output is committed."""
import struct
import zlib
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

PUBLIC = Path(__file__).resolve().parent.parent / "public"
DEJAVU = Path("/usr/share/fonts/truetype/dejavu")


def png(width: int, height: int, rgba: tuple[int, int, int, int]) -> bytes:
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    row = b"\x00" + bytes(rgba) * width
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height, 9))
            + chunk(b"IEND", b""))


def ico(image_png: bytes, size: int) -> bytes:
    # One PNG-compressed image; a width or height of 0 in the directory means 256.
    dim = 0 if size >= 256 else size
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image_png), 6 + 16)
    return header + entry + image_png


def silent_mp3(frames: int) -> bytes:
    # MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono, no CRC: 417-byte frames. Zero side
    # information means no main data, which decodes as silence.
    header = bytes([0xFF, 0xFB, 0x90, 0xC4])
    return (header + bytes(417 - 4)) * frames


def svg(body: str) -> str:
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" '
            'fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" '
            f'stroke-linejoin="round">{body}</svg>\n')


def font_subset(source: str, target: Path, flavor: str | None) -> None:
    options = subset.Options()
    options.flavor = flavor
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    font = TTFont(DEJAVU / source)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)))
    subsetter.subset(font)
    font.flavor = flavor
    font.save(target)


def write(path: str, data: bytes | str) -> None:
    target = PUBLIC / path
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(data.encode() if isinstance(data, str) else data)


BLUE = (0x21, 0x66, 0xA4, 0xFF)
GREY = (0xE5, 0xE7, 0xEB, 0xFF)

write("favicon.ico", ico(png(32, 32, BLUE), 32))
# The product logo keeps the real one's 1024 x 385 pixels, so that pages lay it out alike.
write("icons/vemora-logo-v3.png", png(1024, 385, BLUE))
write("icons/orvel_logo.png", png(1, 1, BLUE))
for name in ["first-screen.png", "for_online_meetings.png", "for_watching_recorded.png",
             "user-profile-default.png"]:
    write(f"images/{name}", png(1, 1, GREY))

icons = {
    "bar-chart-2.svg": '<line x1="18" y1="20" x2="18" y2="10"/><line x1="12" y1="20" x2="12" y2="4"/>'
                       '<line x1="6" y1="20" x2="6" y2="14"/>',
    "check.svg": '<polyline points="20 6 9 17 4 12"/>',
    "chevron_down.svg": '<polyline points="6 9 12 15 18 9"/>',
    "down_button.svg": '<circle cx="12" cy="12" r="10"/><polyline points="8 11 12 15 16 11"/>',
    "edit.svg": '<path d="M12 20h9"/><path d="M16.5 3.5a2.1 2.1 0 0 1 3 3L7 19l-4 1 1-4Z"/>',
    "globe.svg": '<circle cx="12" cy="12" r="10"/><line x1="2" y1="12" x2="22" y2="12"/>'
                 '<path d="M12 2a15 15 0 0 1 0 20a15 15 0 0 1 0-20"/>',
    "google_icon.svg": '<circle cx="12" cy="12" r="9"/><path d="M12 12h8"/>',
    "start_new_flow.svg": '<circle cx="12" cy="12" r="10"/><line x1="12" y1="8" x2="12" y2="16"/>'
                          '<line x1="8" y1="12" x2="16" y2="12"/>',
    "orvel_text_logo.svg": '<text x="0" y="18" font-size="14" fill="currentColor" stroke="none">vemora</text>',
    "orvel_alert.svg": '<circle cx="12" cy="12" r="10"/><line x1="12" y1="8" x2="12" y2="12"/>'
                       '<line x1="12" y1="16" x2="12.01" y2="16"/>',
    "orvel_copy.svg": '<rect x="9" y="9" width="13" height="13" rx="2"/>'
                      '<path d="M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1"/>',
}
for name, body in icons.items():
    write(f"icons/{name}", svg(body))
write("images/first-screen.svg",
      '<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1" viewBox="0 0 1 1">'
      '<rect width="1" height="1" fill="#e5e7eb"/></svg>\n')

for name in ["interpreter-female.mp3", "interpreter-male.mp3"]:
    write(f"voices/{name}", silent_mp3(8))

(PUBLIC / "fonts").mkdir(parents=True, exist_ok=True)
font_subset("DejaVuSans-Bold.ttf", PUBLIC / "fonts/GmarketSansTTFBold.ttf", None)
font_subset("DejaVuSans.ttf", PUBLIC / "fonts/GmarketSansTTFMedium.ttf", None)
font_subset("DejaVuSans-ExtraLight.ttf", PUBLIC / "fonts/GmarketSansTTFLight.ttf", None)
font_subset("DejaVuSans.ttf", PUBLIC / "fonts/PretendardVariable.woff2", "woff2")
