#include "digest.h"

#include "hex.h"

#include <openssl/evp.h>

namespace gatewaysim {

std::string md5Hex(const uint8_t* data, size_t len)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data, len, digest, &size, EVP_md5(), nullptr) != 1)
        return {};
    return toHex(digest, size, false);
}

} // namespace gatewaysim
