#pragma once
// The characters of the Windows-1252 code page, by which an 8-bit byte that
// is no UTF-8 is read.

namespace updater {

// The characters of the bytes 80 to 9F; the rest of the upper half is ISO 8859-1.
inline constexpr char16_t kCp1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 character of an 8-bit byte. Its five unassigned bytes
// (81, 8D, 8F, 90, 9D) give the C1 control of the same number, as Windows'
// own conversion does; from A0 on the code page is ISO 8859-1.
inline char32_t Cp1252Character(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kCp1252From80[byte - 0x80] : char32_t{byte};
}

}  // namespace updater
