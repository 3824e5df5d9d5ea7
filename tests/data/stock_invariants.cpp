// The random sequences of stock_sequence.h, by their seeds.
#include "stock_sequence.h"

using namespace stocktest;

namespace {

using StockInvariants = StockSequence;

} // namespace


TEST_F(StockInvariants, RandomSequenceFirstSeed) { run(kSequenceSeeds[0], kSequenceOperations); }
TEST_F(StockInvariants, RandomSequenceSecondSeed) { run(kSequenceSeeds[1], kSequenceOperations); }
