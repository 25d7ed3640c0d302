#pragma once

#include <QString>
#include <vector>

namespace facelib {

// What one look of a detection model saw and what the checks made of it:
// for a test or a benchmark to print and to tell which look found a face.
struct CandidateReport {
    enum class Verdict { Kept, BelowScore, TooWide, Drawn };
    double score = 0;
    double widthShare = 0;  // the model's box, as a share of the picture's longer side
    double flatShare = 0;   // of the eyes-to-mouth rectangle
    Verdict verdict = Verdict::Kept;
};

struct LookReport {
    QString name;
    double minScore = 0;
    double bestScore = 0;  // of any anchor, also far below the candidates listed
    std::vector<CandidateReport> candidates;
};

// Every look, also those after the one that decided.
struct DetectionReport {
    std::vector<LookReport> looks;
    int decidingLook = -1;  // index into looks; -1 when none kept a face
};

}  // namespace facelib
