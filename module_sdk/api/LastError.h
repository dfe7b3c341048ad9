#pragma once

namespace radiocore {

// The library-wide last error of the QVWL_ functions. A success never clears it.
void setLastError(int code);
int lastError();

} // namespace radiocore
