// The block processor's kernels, included by one source file per instruction
// set: BRISOMEL_KERNEL_TARGET names the set (empty for the baseline), and the
// file defines the frames one vector carries and how they are loaded.  Each kernel is the
// whole chain specialised for one combination of stages, the field stages,
// the decoder and its feeds fused: a frame's components stay in registers
// from the float inputs to the float outputs.
//
// The frames are carried in explicit vectors of doubles (GCC vector
// extensions), so the code works on several frames per instruction at any
// optimisation level, without waiting on the compiler's loop vectoriser.
// Every lane goes through the same operations, in the same order, as the
// double form of DecoderArithmetic.h, which the frames left over after the
// last full vector run; wider registers change how many frames an
// instruction carries, never the operations done on a frame.
//
// No include guard: it is read once per kernel file, inside a namespace of
// its own, after StereoChainKernelSet.h.

#define BRISOMEL_KERNEL_INLINE BRISOMEL_KERNEL_TARGET inline __attribute__((always_inline))

// The kernel file defines kLanes, the vector type Doubles of kLanes
// doubles, and loadLanes / storeLanes.

// Loads and stores of kLanes samples at any alignment: the kernel file's
// loadLanes and storeLanes (the widening and narrowing instructions of its
// set; each lane converts as a scalar conversion does).
BRISOMEL_KERNEL_INLINE void load(const float* from, Doubles& to) { to = loadLanes(from); }
BRISOMEL_KERNEL_INLINE void store(const Doubles& from, float* to) { storeLanes(from, to); }

BRISOMEL_KERNEL_INLINE void load(const float* from, double& to) { to = static_cast<double>(*from); }
BRISOMEL_KERNEL_INLINE void store(const double& from, float* to) { *to = static_cast<float>(from); }

BRISOMEL_KERNEL_INLINE double lastLane(const Doubles& v) { return v[kLanes - 1]; }
BRISOMEL_KERNEL_INLINE double lastLane(const double& v) { return v; }

// The components of one frame (or one vector of frames).
template <class T>
struct Components {
    T W, X, Y, Z;
};

// The field stages of the chain, in its order: inputs to components.
template <class T, std::size_t Index>
BRISOMEL_KERNEL_INLINE Components<T> fieldStep(const ChainCoefficients& k, const float* w, const float* x,
                                               const float* y, const float* z) {
    constexpr StageSet S = stageSetOf(Index);
    T W, X, Y, Z{};
    load(w, W);
    W = W * k.wScale;  // exact for 1.0: W as it comes
    load(x, X);
    load(y, Y);
    if constexpr (S.readsZ()) load(z, Z);
    T saved;
    if constexpr (S.rotate) applyTurn(k.rotate, X, Y, saved);
    if constexpr (S.tilt) applyTurn(k.tilt, Y, Z, saved);
    if constexpr (S.tumble) applyTurn(k.tumble, X, Z, saved);
    if constexpr (S.zoom != ZoomStage::None) {
        const T copy[4] = {W, X, Y, Z};
        if constexpr (S.zoom == ZoomStage::Dominance) applyDominance(k.dominance, copy, W, X);
        if constexpr (S.zoom == ZoomStage::Press) applyPress(k.zoomAngle, copy, X, Y, Z);
        if constexpr (S.zoom == ZoomStage::Push) applyPush(k.zoomAngle, copy, X, Y, Z);
        if constexpr (S.zoom == ZoomStage::Focus) applyFocus(k.zoomAngle, copy, W, X, Y, Z);
    }
    return {W, X, Y, Z};
}

// The decoder and its feeds: components to the two outputs.
template <class T, std::size_t Index>
BRISOMEL_KERNEL_INLINE void decodeStep(const ChainCoefficients& k, const Components<T>& c, float* left, float* right,
                                       T& l, T& r) {
    constexpr StageSet S = stageSetOf(Index);
    if constexpr (S.decode == DecodeStage::XY) {
        if constexpr (S.cardioid)
            applyCardioidXY(k.halfMicrophone, c.W, c.X, c.Y, l, r);
        else
            applyXY(k.microphone, k.pattern, c.W, c.X, c.Y, l, r);
        if constexpr (S.rear) addRearXY<true>(k.rear, c.W, c.X, c.Y, l, r);
        if constexpr (S.high) addHighXY<true>(k.high, c.W, c.Y, c.Z, l, r);
    } else {
        applyMS(k.microphone, k.pattern, c.W, c.X, c.Y, l, r);
        if constexpr (S.rear) addFeedMS(k.rear, c.W, c.X, c.Y, l, r);
        if constexpr (S.high) addFeedMS(k.high, c.W, c.X, c.Y, l, r);
    }
    store(l, left);
    store(r, right);
}

// Frames [begin, begin + n) of the inputs into left[0, n) and right[0, n);
// lastL and lastR come in as the kept outputs and leave as the last frame's.
// Every decoder writes both outputs whole, so no frame waits on another.
// All four inputs of a vector of frames are read before its outputs are
// written: an output may be the same buffer as an input.
//
// With field stages the loop is staggered: each pass turns and zooms one
// vector of frames and decodes the vector before it, so the processor
// always has two independent halves of the chain at hand instead of one
// long chain of dependent operations.
//
// Flattened: the shared formulas are inlined into it whatever the
// compiler's size heuristics say, so they run on the kernel's vectors in
// registers with the kernel's instructions.
template <std::size_t Index>
BRISOMEL_KERNEL_TARGET __attribute__((flatten)) void chainKernel(const ChainCoefficients& coefficients,
                                                                 const float* const* in, int begin, float* left,
                                                                 float* right, int n, double& lastL,
                                                                 double& lastR) {
    constexpr StageSet S = stageSetOf(Index);
    constexpr bool staggered = S.rotate || S.tilt || S.tumble || S.zoom != ZoomStage::None;
    const ChainCoefficients k = coefficients;
    const float* w = in[0] + begin;
    const float* x = in[1] + begin;
    const float* y = in[2] + begin;
    const float* z = in[3] + begin;
    int i = 0;
    if (n >= kLanes) {
        Doubles l, r;
        if constexpr (staggered) {
            Components<Doubles> ready = fieldStep<Doubles, Index>(k, w, x, y, z);
            for (i = kLanes; i + kLanes <= n; i += kLanes) {
                const Components<Doubles> next = fieldStep<Doubles, Index>(k, w + i, x + i, y + i, z + i);
                decodeStep<Doubles, Index>(k, ready, left + i - kLanes, right + i - kLanes, l, r);
                ready = next;
            }
            decodeStep<Doubles, Index>(k, ready, left + i - kLanes, right + i - kLanes, l, r);
        } else {
            for (; i + kLanes <= n; i += kLanes)
                decodeStep<Doubles, Index>(k, fieldStep<Doubles, Index>(k, w + i, x + i, y + i, z + i), left + i,
                                           right + i, l, r);
        }
        lastL = lastLane(l);
        lastR = lastLane(r);
    }
    for (; i < n; ++i)
        decodeStep<double, Index>(k, fieldStep<double, Index>(k, w + i, x + i, y + i, z + i), left + i, right + i,
                                  lastL, lastR);
}

// ---- The kernel table, indexed by stage combination -------------------------

template <std::size_t... I>
constexpr std::array<ChainKernelFn, sizeof...(I)> makeKernelTable(std::index_sequence<I...>) {
    return {{&chainKernel<I>...}};
}
constexpr auto kChainKernels = makeKernelTable(std::make_index_sequence<kChainKernelCount>{});

#undef BRISOMEL_KERNEL_INLINE
