// The block processor's kernels, included by StereoChain.cpp once for each
// instruction set it offers: BRISOMEL_KERNEL_TARGET names the set (empty for
// the baseline).  Each kernel is the chain specialised for one combination of
// stages, written as a plain loop over frames so the compiler can work on
// several frames per instruction.  Wider registers change how many frames an
// instruction carries, never the operations done on a frame.
//
// No include guard and no includes: it is read inside a namespace.

// ---- Field stages: turns and zoom, float inputs to double components -----

template <bool ScaleW, bool Rotate, bool Tilt, bool Tumble, ZoomStage Zoom>
BRISOMEL_KERNEL_TARGET void fieldKernel(const ChainCoefficients& coefficients, const float* const* in, int begin, double* const* out,
                 int n) {
    const ChainCoefficients k = coefficients;
    const float* w = in[0] + begin;
    const float* x = in[1] + begin;
    const float* y = in[2] + begin;
    const float* z = in[3] + begin;
    double* W = out[0];
    double* X = out[1];
    double* Y = out[2];
    double* Z = out[3];
    for (int i = 0; i < n; ++i) {
        double w0 = w[i];
        if constexpr (ScaleW) w0 = w0 * kAmbixWScale;
        double x0 = x[i];
        double y0 = y[i];
        double z0 = z[i];
        double saved;
        if constexpr (Rotate) applyTurn(k.rotate, x0, y0, saved);
        if constexpr (Tilt) applyTurn(k.tilt, y0, z0, saved);
        if constexpr (Tumble) applyTurn(k.tumble, x0, z0, saved);
        if constexpr (Zoom != ZoomStage::None) {
            const double copy[4] = {w0, x0, y0, z0};
            if constexpr (Zoom == ZoomStage::Dominance) applyDominance(k.dominance, copy, w0, x0);
            if constexpr (Zoom == ZoomStage::Press) applyPress(k.zoomAngle, copy, x0, y0, z0);
            if constexpr (Zoom == ZoomStage::Push) applyPush(k.zoomAngle, copy, x0, y0, z0);
            if constexpr (Zoom == ZoomStage::Focus) applyFocus(k.zoomAngle, copy, w0, x0, y0, z0);
        }
        W[i] = w0;
        X[i] = x0;
        Y[i] = y0;
        Z[i] = z0;
    }
}

// ---- Decoder and feeds: components to the two float outputs ----------------

template <class Sample, bool ScaleW, DecodeStage Mode, bool Rear, bool High>
BRISOMEL_KERNEL_TARGET void decodeKernel(const ChainCoefficients& coefficients, const Sample* const* in, int begin, float* left,
                  float* right, int n, double& lastL, double& lastR) {
    const ChainCoefficients k = coefficients;
    const Sample* w = in[0] + begin;
    const Sample* x = in[1] + begin;
    const Sample* y = in[2] + begin;
    const Sample* z = in[3] + begin;
    double l = lastL;
    double r = lastR;
    for (int i = 0; i < n; ++i) {
        double W = w[i];
        if constexpr (ScaleW) W = W * kAmbixWScale;
        const double X = x[i];
        const double Y = y[i];
        if constexpr (Mode == DecodeStage::XY) {
            applyXY(k.microphone, k.pattern, W, X, Y, l, r);
            if constexpr (Rear) addRearXY(k.rear, W, X, Y, l, r);
            if constexpr (High) addHighXY(k.high, W, Y, static_cast<double>(z[i]), l, r);
        } else {
            applyMS(k.microphone, k.pattern, W, X, Y, l, r);
            if constexpr (Rear) addFeedMS(k.rear, W, X, Y, l, r);
            if constexpr (High) addFeedMS(k.high, W, X, Y, l, r);
        }
        left[i] = static_cast<float>(l);
        right[i] = static_cast<float>(r);
    }
    lastL = l;
    lastR = r;
}

// ---- Kernel tables, indexed by stage combination ---------------------------

// Index: rotate + 2 tilt + 4 tumble + 8 zoom stage, plus 40 when W is scaled.
template <std::size_t... I>
constexpr std::array<FieldFn, sizeof...(I)> makeFieldTable(std::index_sequence<I...>) {
    return {{&fieldKernel<(I / kFieldCombinations) != 0, (I & 1) != 0, (I & 2) != 0, (I & 4) != 0,
                          static_cast<ZoomStage>((I % kFieldCombinations) / 8)>...}};
}
constexpr auto kFieldKernels = makeFieldTable(std::make_index_sequence<2 * kFieldCombinations>{});

// Index: rear + 2 high + 4 (mode is MS), plus 8 when W is scaled (float
// inputs only: the double kernels read components the field stage made).
template <class Sample, std::size_t... I>
constexpr std::array<DecodeFn<Sample>, sizeof...(I)> makeDecodeTable(std::index_sequence<I...>) {
    return {{&decodeKernel<Sample, (I / kDecodeCombinations) != 0,
                           (I & 4) != 0 ? DecodeStage::MS : DecodeStage::XY, (I & 1) != 0, (I & 2) != 0>...}};
}
constexpr auto kFloatDecodeKernels = makeDecodeTable<float>(std::make_index_sequence<2 * kDecodeCombinations>{});
constexpr auto kDoubleDecodeKernels = makeDecodeTable<double>(std::make_index_sequence<kDecodeCombinations>{});
