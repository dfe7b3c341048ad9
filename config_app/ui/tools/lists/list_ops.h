#pragma once

// The operations of a list request.
enum ListOperation { kListGet = 0, kListAdd = 1, kListClear = 2, kListDelete = 3 };
