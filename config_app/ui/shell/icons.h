#pragma once

#include <QIcon>

// Icons by the resource numbers the windows name (page commands, toolbar images,
// device roles), drawn from the style's standard icons.
QIcon AppIcon(int resource);
