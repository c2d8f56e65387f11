#pragma once

namespace costrel::dbf::codepages {

// The characters of bytes 0x80..0xFF; 0x00..0x7F are ASCII in every one of them.
extern const char16_t cp437[128];
extern const char16_t cp850[128];
extern const char16_t cp852[128];
extern const char16_t cp866[128];
extern const char16_t cp1250[128];
extern const char16_t cp1251[128];
extern const char16_t cp1252[128];

} // namespace costrel::dbf::codepages
