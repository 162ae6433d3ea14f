// Test helper: the text of the rt_exception a call raises (see raised.h).
#pragma once
#include "support/raised.h"
