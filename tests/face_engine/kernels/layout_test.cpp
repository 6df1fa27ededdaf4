/*
 * Checks the operators that cut, join and reorder tensors. The first test splits a tensor in two,
 * compares the tail with its source, joins the parts again and expects the original back; it then
 * spoils one field at a time to see the refusals. The second runs all six orders of three axes.
 */
#include <algorithm>
#include <array>

#include "support.h"

namespace face_engine {
namespace {

using Index = std::array<int, 3>;  // channel, row, column

TEST(Layout, SplitCutsAndConcatRestores) {
  const struct {
    int layout;
    int axis;
    int dimension;
    Index extents;
  } cases[] = {
      {kLayoutVector, 0, 2, {1, 1, 7}}, {kLayoutMatrix, 0, 1, {1, 3, 5}},
      {kLayoutMatrix, 1, 2, {1, 3, 6}}, {kLayoutPlanes, 0, 0, {4, 3, 5}},
      {kLayoutPlanes, 1, 1, {2, 3, 5}}, {kLayoutPlanes, 2, 2, {2, 3, 7}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    const auto tensorOfLength = [&](int length) {
      Index extents = test.extents;
      extents[test.dimension] = length;
      return Tensor(extents[0], extents[1], extents[2]);
    };
    int sizes[] = {1, test.extents[test.dimension] - 1};
    const Tensor whole = tensorOfLength(sizes[0] + sizes[1]);
    const Tensor head = tensorOfLength(sizes[0]);
    const Tensor tail = tensorOfLength(sizes[1]);
    // These are views: the split writes through them into `head` and `tail`, and the concat reads
    // the same data back.
    OpTensor parts[] = {head, tail};

    SplitCall split{test.layout, test.axis, {2, sizes}, whole, {2, parts}};
    ASSERT_EQ(op_split(&split), 0);
    EXPECT_EQ(tail.values(), tail.tabulate([&](int c, int y, int x) {
      Index at{c, y, x};
      // The head has length 1 along the cut, so the tail starts one step into the whole.
      ++at[test.dimension];
      return whole.at(at[0], at[1], at[2]);
    }));

    const Tensor joined = tensorOfLength(sizes[0] + sizes[1]);
    // ConcatCall has no layout field of its own; the layout is set on the first part.
    parts[0].layout = test.layout;
    ConcatCall concat{test.axis, {2, parts}, joined};
    ASSERT_EQ(op_concat(&concat), 0);
    EXPECT_EQ(joined.values(), whole.values());

    ++sizes[1];
    EXPECT_EQ(op_split(&split), 660);
    concat.output = tail;
    EXPECT_EQ(op_concat(&concat), 644);
    // Puts the good output back, so that the next refusal can come from the layout alone.
    concat.output = joined;
    parts[0].layout = 4;
    EXPECT_EQ(op_concat(&concat), 644);
  }
}

TEST(Layout, PermuteTakesItsOrdersLexicographically) {
  const Index extents{2, 3, 5};
  const Tensor input(2, 3, 5);
  Index order{0, 1, 2};
  // The code is the rank of the order in the dictionary sequence: 0 is 0, 1, 2 and 3 is 1, 2, 0,
  // which turns 2x3x5 into 3x5x2.
  for (int code = 0; code < 6; ++code, std::next_permutation(order.begin(), order.end())) {
    const Tensor output(extents[order[0]], extents[order[1]], extents[order[2]]);
    PermuteCall call{code, input, output};
    ASSERT_EQ(op_permute(&call), 0);
    EXPECT_EQ(output.values(), output.tabulate([&](int p, int r, int k) {
      Index at;
      // Output axis i runs along input axis order[i], so the output position is written back to
      // the input's axes.
      at[order[0]] = p;
      at[order[1]] = r;
      at[order[2]] = k;
      return input.at(at[0], at[1], at[2]);
    })) << code;
  }
  for (const int code : {-1, 6}) {
    PermuteCall call{code, input, input};
    EXPECT_EQ(op_permute(&call), 772);
  }
}

}  // namespace
}  // namespace face_engine
