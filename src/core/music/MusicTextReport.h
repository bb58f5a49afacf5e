#pragma once

#include "music/MusicTextSink.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korrin {

// Keeps what the parser tells while it reads a text: the diagnostics, in text order once the
// read is done, and optionally the kind of every byte.
class MusicTextReport : public MusicTextSink {
public:
    // With `keepKinds`, Kinds() has one entry for each of the text's `textBytes` bytes.
    explicit MusicTextReport(bool keepKinds = false, std::size_t textBytes = 0);

    void Read(TextKind kind, SourceRange range) override;
    void Diagnose(const TextDiagnostic& diagnostic) override;

    // In text order (by first byte, then by kind).
    const std::vector<TextDiagnostic>& Diagnostics();
    const std::vector<TextKind>& Kinds() const { return kinds_; }

    // A one-line English reason, for the command line.
    static std::string Describe(const TextDiagnostic& diagnostic);

private:
    bool keepKinds_;
    bool sorted_ = true;
    std::vector<TextKind> kinds_;
    std::vector<TextDiagnostic> diagnostics_;
};

} // namespace korrin
