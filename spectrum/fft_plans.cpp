// The plans' making: FFTW_ESTIMATE on arrays of FFTW's own alignment, which every
// thread's arrays share, and the periodic Hann window of each size.
#include "spectrum/fft_plans.h"

#include <cmath>
#include <numbers>

namespace kalimber::spectrum {

Plans::~Plans() {
    for (auto& [key, plan] : plans_) {
        fftwf_destroy_plan(plan.Fft);
    }
}

const Plan& Plans::Get(int size, bool real) {
    Plan& plan = plans_[{size, real}];
    if (plan.Fft != nullptr) {
        return plan;
    }
    float* in = fftwf_alloc_real(static_cast<std::size_t>(2 * size));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<std::size_t>(size));
    plan.Fft = real ? fftwf_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE)
                    : fftwf_plan_dft_1d(size, reinterpret_cast<fftwf_complex*>(in), out, FFTW_FORWARD, FFTW_ESTIMATE);
    fftwf_free(in);
    fftwf_free(out);
    plan.Window.resize(static_cast<std::size_t>(size));
    for (int n = 0; n < size; ++n) {
        plan.Window[static_cast<std::size_t>(n)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / size));
        plan.WindowSum += plan.Window[static_cast<std::size_t>(n)];
    }
    return plan;
}

}  // namespace kalimber::spectrum
