#include "platform/services/NullVibration.h"
