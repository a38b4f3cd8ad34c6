#include "kivsql/location.h"
