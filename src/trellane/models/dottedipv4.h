#pragma once

#include <QString>

namespace tl
{

// True for an IPv4 address in its canonical dotted text: four decimal parts
// 0 to 255 without signs, blanks or leading zeros ("10.0.0.2", not
// "010.0.0.2"). Device replies are matched by comparing the sender's address
// text with this text, so no other spelling of an address is taken.
bool isDottedIPv4(const QString& text);

} // namespace tl
