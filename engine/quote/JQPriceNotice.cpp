#include "engine/quote/JQPriceNotice.h"
