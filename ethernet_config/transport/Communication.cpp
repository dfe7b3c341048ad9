/*
 * Produces the hex text for logging a frame, asking the optional masker which bytes to print as
 * secrets.
 */
#include "transport/Communication.h"

#include "transport/HexText.h"

namespace lansetup {

std::string Communication::logDump(const uint8_t* data, size_t length) const
{
    if (!m_masker)
        return hexText(data, length);
    std::vector<bool> secret(length, false);
    m_masker(data, length, secret);
    return hexText(data, length, &secret);
}

} // namespace lansetup
