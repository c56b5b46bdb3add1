// The saves' one turn and the set of files replaced as one, on top of each
// system's TOutputFile.
#include "image/output_file.h"

std::recursive_mutex& SaveTurn() {
    static std::recursive_mutex turn;
    return turn;
}

TOutputFileSet::TOutputFileSet() : turn_(SaveTurn()) {}

// The files go before the turn: each removes its temporary unless placed.
TOutputFileSet::~TOutputFileSet() { files_.clear(); }

TOutputFile* TOutputFileSet::Open(const std::string& target, SaveFailure& failure) {
    files_.push_back(std::make_unique<TOutputFile>());
    if (!files_.back()->Open(target, failure)) {
        files_.pop_back();
        return nullptr;
    }
    targets_.push_back(target);
    return files_.back().get();
}

bool TOutputFileSet::Finish(TOutputFile& file, SaveFailure& failure) {
    return file.Finish(failure);
}

bool TOutputFileSet::Commit(SaveFailure& failure, std::string& failed_target) {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (!files_[i]->Place(failure)) {
            failed_target = targets_[i];
            return false;
        }
    }
    return true;
}
