// CP932 lead-byte test: the ranges are fixed by the code page, so the routine is in the header
// and this unit only checks them.
#include "stru2/stru2.h"

namespace zanvel {

static_assert(IsLeadByte(static_cast<unsigned char>(0x81)) &&
              IsLeadByte(static_cast<unsigned char>(0x9F)));
static_assert(IsLeadByte(static_cast<unsigned char>(0xE0)) &&
              IsLeadByte(static_cast<unsigned char>(0xFC)));
static_assert(!IsLeadByte(static_cast<unsigned char>(0x80)) &&
              !IsLeadByte(static_cast<unsigned char>(0xA0)) &&
              !IsLeadByte(static_cast<unsigned char>(0xDF)) &&
              !IsLeadByte(static_cast<unsigned char>(0xFD)));

}  // namespace zanvel
