#include "base/Handles.h"
