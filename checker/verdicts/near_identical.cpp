// near-identical: the pair's frame alike but for noise: one sensor read twice.
#include <cstdio>

#include "../../formatted_output.h"
#include "../facts/compare.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Compares the pair's pictures in two stages. The first weighs their differences against the noise
// measured in them and decides most cases; the second goes back to the full frames for the PSNR
// figures that the meaning and JSON print. The frame's fields are written only once both stages
// have passed.
bool find_near_identical(frame_facts *facts, checked_frame *frame)
{
    if (!facts->pictures_compared) {
        return false;
    }
    noise_comparison by_noise{};
    compare_by_noise(*facts->earlier_picture, *facts->later_picture, &by_noise);
    // The limit grows with the measured noise, so a noisy pair is allowed a larger difference than
    // a clean one.
    const double most = near_identical_noise * by_noise.noise;
    // A shifted comparison that fits better than the straight one also rules the pair out: with a
    // difference of 1.0, a shifted 0.8 fails and 1.0 passes.
    if (!by_noise.has_detail || by_noise.difference > most || by_noise.colour_difference > most ||
        by_noise.shifted < by_noise.difference) {
        return false;
    }
    // The PSNR of all bytes and where the pictures have detail are what it
    // says of them.
    detail_comparison detail{};
    // Works in facts->work; when it fails there are no detail figures, and the verdict is not
    // given.
    if (!compare_detail(facts->pair_frame, facts->frame, facts->geometry, &detail, facts->work)) {
        return false;
    }
    frame->psnr = frames_psnr(facts->pair_frame, facts->frame, nv12_size(facts->geometry));
    frame->near_identical_to = facts->pair_name;
    // Without detail to measure, the PSNR of all bytes stands in, so both printed figures are set.
    frame->detail_psnr = detail.has_detail ? detail.psnr : frame->psnr;
    return true;
}

void near_identical_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    print_to(out, "PSNR %.2f dB against ", frame.psnr);
    print_name(out, frame.near_identical_to);
    print_to(out, ": both handles may read one sensor (%.2f dB where the pictures have detail)",
             frame.detail_psnr);
}

void near_identical_json(std::FILE *out, const checked_frame &frame)
{
    print_text(out, ", \"near_identical_to\": ");
    print_json_string(out, frame.near_identical_to);
    print_to(out, ", \"psnr\": %.2f, \"detail_psnr\": %.2f", frame.psnr, frame.detail_psnr);
}

} // namespace

extern const verdict_behaviour near_identical_verdict = {
    find_near_identical,    detail_comparison_memory, nullptr,
    near_identical_meaning, near_identical_json,      nullptr};
