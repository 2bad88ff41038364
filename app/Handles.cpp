#include "app/Handles.h"
