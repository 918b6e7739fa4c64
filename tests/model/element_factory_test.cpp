// The element factory: creators of one kind asked in registration order, the first element
// answered; and the creators of the model's own kinds refusing data of another kind.
#include <gtest/gtest.h>

#include "model/raid_element_factory.h"
#include "model/array.h"
#include "model/physical_device.h"
#include "model/spare.h"
#include "model/span.h"
#include "model/virtual_disk.h"

namespace element_factory_test {

namespace {

int calls[3];

RaidElement *answersNull(RaidElementData *, Controller *) {
  ++calls[0];
  return nullptr;
}
RaidElement *answersSpan(RaidElementData *data, Controller *controller) {
  ++calls[1];
  return Span::create(data, controller);
}
RaidElement *neverAsked(RaidElementData *, Controller *) {
  ++calls[2];
  return nullptr;
}

// Kinds 7 to 15 are free for tests.
TEST(RaidElementFactory, CreatorsAskedInOrderUntilOneAnswers) {
  RaidElementFactory *factory = RaidElementFactory::getInstance();
  EXPECT_EQ(nullptr, factory->create(12, nullptr, nullptr)) << "no creator of the kind";
  EXPECT_EQ(nullptr, factory->create(RAID_ELEMENT_KINDS, nullptr, nullptr));
  factory->registerCreator(RAID_ELEMENT_KINDS, makeFunctor(&answersSpan));
  EXPECT_EQ(0, factory->creatorCount(RAID_ELEMENT_KINDS)) << "out of range";

  factory->registerCreator(9, makeFunctor(&answersNull));
  factory->registerCreator(9, makeFunctor(&answersSpan));
  factory->registerCreator(9, makeFunctor(&neverAsked));
  SpanDataVki *data = new SpanDataVki(nullptr);
  RaidElement *element = factory->create(9, data, nullptr);
  ASSERT_NE(nullptr, element);
  EXPECT_NE(nullptr, dynamic_cast<Span *>(element));
  EXPECT_EQ(1, calls[0]);
  EXPECT_EQ(1, calls[1]);
  EXPECT_EQ(0, calls[2]);
  delete element;  // and its data
}

TEST(RaidElementFactory, CreatorsRefuseOtherData) {
  SpanDataVki span(nullptr);
  EXPECT_EQ(nullptr, PhysicalDevice::create(&span, nullptr));
  EXPECT_EQ(nullptr, VirtualDisk::create(&span, nullptr));
  EXPECT_EQ(nullptr, ArrayHmg::create(&span, nullptr));
  EXPECT_EQ(nullptr, Spare::create(&span, nullptr));
  EXPECT_EQ(nullptr, Span::create(nullptr, nullptr));
}

} // namespace

}  // namespace element_factory_test
