// The application title.
#include "platform/application_title.h"

const char* ApplicationTitle() { return "Quenrode Application"; }
