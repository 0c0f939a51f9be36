#pragma once
// The code pages RTF text comes in: the document's (\ansicpg and the
// character set keywords) or a font's (\fcharset), and the decoding of the
// bytes written in one.
//
// Windows-1252 (RTF's usual one) and UTF-8 are decoded here; other pages
// through Qt's converters by their Windows names ("windows-1251", "Shift_JIS",
// …). A page Qt does not know reads as Latin-1, so decoding never fails.

#include <QByteArrayView>
#include <QString>

namespace velmora::RtfCodePages {

inline constexpr int kWindowsLatin = 1252;

// The code page of an \fcharset number; 0 when the font takes the
// document's.
int ofCharset(int charset);

// The bytes as text. Pure.
QString decode(QByteArrayView bytes, int codePage);

} // namespace velmora::RtfCodePages
