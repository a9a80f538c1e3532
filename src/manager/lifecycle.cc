// Client manager lifecycle and error record.
#include "manager.h"
