// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The linear prediction's vector forms, each in a file of its own built for
// its processor; flac_prediction.cpp calls them only where flacVectorPaths()
// says the processor runs them.

#include "core/flac/decode/flac_prediction.h"

#include <array>
#include <cstddef>
#include <utility>

namespace tessaline {

// Orders up to this have a form unrolled for them.
constexpr unsigned UnrolledLpcOrders = 12;

// The unrolled forms, by order: element k predicts from k + 1 samples.
template <typename Function, template <unsigned> class Form, std::size_t... Orders>
constexpr std::array<Function, sizeof...(Orders)> unrolledLpcForms(std::index_sequence<Orders...>)
{
    return {Form<unsigned(Orders) + 1>::function...};
}

#if defined(__x86_64__)
// Four channels at once with AVX2, `order` (1..UnrolledLpcOrders, below `n`)
// the highest of theirs; each channel's samples before `order` are done.
void restoreLpcFourLanesAvx2(int32_t *const samples[4], unsigned n, unsigned order,
                             const FlacPrediction *const predictions[4]);
#endif

} // namespace tessaline
