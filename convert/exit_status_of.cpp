// Status kinds to exit statuses (base/exit_status.h).
#include "convert/exit_status_of.h"

#include "base/exit_status.h"

int ExitStatusOf(const Status& status) {
    switch (status.kind) {
        case Status::kOk:
            return kStatusConverted;
        case Status::kBadInput:
            return kStatusBadInput;
        case Status::kCannotWrite:
            return kStatusCannotWrite;
        case Status::kBadOptions:  // a size the source shows fits no level, say
            return kStatusUsage;
        case Status::kInternal:
        case Status::kCancelled:  // the converter asks for no cancel
            break;
    }
    return kStatusInternal;
}
