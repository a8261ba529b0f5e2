#include "PacketBytes.h"

#include <ZuntNotiClient/connection/CPacketReader.h>
#include <ZuntNotiClient/connection/CRingBuffer.h>
#include <ZuntNotiClient/connection/CSendPacket.h>
#include <ZuntNotiClient/connection/MemoryPacketSource.h>
#include <platform/base/Errors.h>
#include <platform/kernel/Sync.h>

#include <gtest/gtest.h>

using noticonn_test::Header;
using noticonn_test::kEveryType;
using noticonn_test::Packet;
using Strings = std::vector<std::string>;

namespace {

// Every packet the reader delivers from a stream, in order, until the stream ends.
std::vector<std::unique_ptr<CRecvPacket>> ReadAll(const std::string& stream, int* nothings = nullptr)
{
    MemoryPacketSource source(stream);
    CPacketReader reader(&source);
    std::vector<std::unique_ptr<CRecvPacket>> packets;
    for (;;) {
        CPacketReader::Result result = reader.ReadPacket(nullptr);
        if (result.outcome == CPacketReader::Outcome::Stopped)
            return packets;
        if (result.packet)
            packets.push_back(std::move(result.packet));
        else if (nothings)
            ++*nothings;
    }
}

TEST(SendPacket, KeepAliveIsFifteenBytes)
{
    CSendPacket packet(noti::NP_KEEPALIVE);
    packet.AddNumber(42);
    std::string wire;
    ASSERT_TRUE(packet.Build(&wire));
    const std::string expected("ZUNT\x19\0\0\0\x03\0\x02\0" "42\0", 15);
    EXPECT_EQ(wire, expected);
}

TEST(SendPacket, FieldsJoinAndAnEmptyFirstFieldVanishes)
{
    CSendPacket packet(noti::NP_BOX_POST);
    packet.AddString("");
    packet.AddNumber(7);
    packet.AddString("n");
    EXPECT_EQ(packet.Body(), "7\nn");
    packet.InitType28(5);
    EXPECT_EQ(packet.Type(), noti::NP_DAY_CHANGE);
    EXPECT_EQ(packet.Body(), "5");
}

TEST(SendPacket, TextGoesOutInCp949)
{
    CSendPacket packet(noti::NP_LOGIN);
    packet.AddString("\xEA\xB0\x80"); // U+AC00
    EXPECT_EQ(packet.Body(), "\xB0\xA1");
}

TEST(SendPacket, ABodyThatDoesNotFitItsBlockIsRefused)
{
    CSendPacket packet(noti::NP_LOGIN);
    packet.AddString(std::string(noti::kMaxSendBody - 1, 'a'));
    std::string wire;
    EXPECT_TRUE(packet.Build(&wire));
    EXPECT_EQ(wire.size(), noti::kSendBlockSize);
    packet.AddString("");
    win::SetLastError(0);
    EXPECT_FALSE(packet.Build(&wire));
    EXPECT_EQ(win::GetLastError(), noti::WSAEMSGSIZE);
}

struct ParseCase {
    const char* name;
    win::LONG type;
    std::string body;
    bool ok;
    Strings fields;
    std::vector<Strings> items;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, FieldsAndItems)
{
    const ParseCase& c = GetParam();
    auto packet = CRecvPacket::ForType(c.type);
    ASSERT_TRUE(packet);
    ASSERT_EQ(packet->Parse(c.body.data(), c.body.size()), c.ok ? win::TRUE : win::FALSE);
    if (!c.ok)
        return;
    EXPECT_EQ(packet->Fields(), c.fields);
    EXPECT_EQ(packet->Items(), c.items);
}

const ParseCase kParseCases[] = {
    {"SignInAccepted", 1, "0\n123;abc\n2\n1\x1B" "5\n6\x1B" "0\n", true,
     {"0", "123;abc", "2", "1\x1B" "5\n6\x1B" "0\n"}, {{"1", "5"}, {"6", "0"}}},
    {"SignInRefusedKeepsWholeBody", 1, "17", true, {"17", "", "", ""}, {}},
    {"RefusalWithMoreLinesStaysWhole", 1, "3\nx", true, {"3\nx", "", "", ""}, {}},
    {"EmptyFieldCollapses", 6, "a\n\nb", true, {"a", "b", ""}, {}},
    {"MissingFieldsStayEmpty", 5, "1\ntext", true, {"1", "text", "", "", "", "", "", ""}, {}},
    {"LastFieldIsTheRest", 24, "x\n1\nextra", true, {"x", "1\nextra"}, {}},
    {"FewerItemsThanCounted", 21, "3\n1\x1Bo\x1Bt\n2\x1Bo\x1Bt\n", false, {}, {}},
    {"EmptyLastSubfield", 8, "2\nG1\x1B\nG2\x1Bname\n", true, {"2", "G1\x1B\nG2\x1Bname\n"}, {{"G1", ""}, {"G2", "name"}}},
    {"ListEndingAfterAnEscKeepsTheItem", 28, "-\n1\n0\x1B", true, {"-", "1", "0\x1B"}, {{"0", ""}}},
    {"ListEndingAfterASubfieldKeepsTheItem", 8, "2\nG1\x1Bone\nG2", true, {"2", "G1\x1Bone\nG2"},
     {{"G1", "one"}, {"G2", ""}}},
    {"ListEndingBeforeAnInnerSubfieldIsMalformed", 21, "1\n20\x1B", false, {}, {}},
    {"ItemsOfFiveSubfields", 3, "-\n1\na\x1B" "b\x1B" "c\x1B" "d\x1B" "e\n", true,
     {"-", "1", "a\x1B" "b\x1B" "c\x1B" "d\x1B" "e\n"}, {{"a", "b", "c", "d", "e"}}},
    {"ZeroCountNeedsNoItems", 28, "-\n0", true, {"-", "0", ""}, {}},
    {"TextStopsAtFirstZero", 10, std::string("a\nb\0c", 5), true, {"a", "b"}, {}},
    {"Cp949BecomesUtf8", 29, "-\n0\n\xB0\xA1", true, {"-", "0", "\xEA\xB0\x80"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Bodies, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecvPacket, NumbersReadAsTheServerWritesThem)
{
    EXPECT_EQ(CRecvPacket::Number("  -12x"), -12);
    EXPECT_EQ(CRecvPacket::Number("+7"), 7);
    EXPECT_EQ(CRecvPacket::Number("x1"), 0);
    EXPECT_EQ(CRecvPacket::Number("99999999999"), 2147483647);
    EXPECT_EQ(CRecvPacket::ForType(27), nullptr);
}

TEST(PacketReader, EveryTypeInOrder)
{
    std::string stream;
    for (const auto& [type, body] : kEveryType)
        stream += Packet(type, body);
    const auto packets = ReadAll(stream);
    ASSERT_EQ(packets.size(), std::size(kEveryType));
    for (std::size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(packets[i]->Type(), kEveryType[i].first);
}

TEST(PacketReader, GarbageOfWholeStepsIsSkipped)
{
    const auto packets = ReadAll("12345678" + Packet(24, "-\n1") + "abcd" + Packet(6, "9\n-\n3"));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0]->Field(1), "1");
    EXPECT_EQ(packets[1]->Field(2), "3");
}

TEST(PacketReader, ThreeGarbageBytesLoseThePacketUntilAnAlignedMagic)
{
    // The reader steps by four: after three stray bytes the first magic is out of step, and the
    // second packet is found only because the first one's length puts it back in step.
    const std::string first = Packet(24, "-\n1");   // 12 + 4 bytes
    const std::string second = Packet(24, "-\n22"); // starts 3 + 16 = 19 bytes in: out of step
    const std::string third = Packet(24, "-\n3");   // 19 + 17 = 36: a multiple of four
    const auto packets = ReadAll("xyz" + first + second + third);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->Field(1), "3");
}

TEST(PacketReader, UnknownTypeDeliversNothingAndLeavesTheNext)
{
    int nothings = 0;
    const auto packets = ReadAll(Packet(27, "whatever\n") + Packet(10, "-\n5"), &nothings);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->Type(), 10);
    EXPECT_EQ(nothings, 1);
}

TEST(PacketReader, OversizeBodyIsSkippedWhole)
{
    const std::uint16_t length = noti::kMaxRecvBody + 5000;
    std::string body(length, 'Z'); // would look like magic words if it were scanned
    for (std::size_t i = 0; i + 4 <= body.size(); i += 4)
        body.replace(i, 4, "ZUNT");
    int nothings = 0;
    const auto packets = ReadAll(Header(5, length) + body + "x" + Packet(10, "-\n7"), &nothings);
    EXPECT_EQ(nothings, 1);
    // The stray byte puts the next packet out of step; the reader loses it, as after any gap.
    EXPECT_TRUE(packets.empty());
    const auto aligned = ReadAll(Header(5, length) + body + Packet(10, "-\n7"));
    ASSERT_EQ(aligned.size(), 1u);
    EXPECT_EQ(aligned[0]->Field(1), "7");
}

TEST(PacketReader, LargestBodyWithoutTerminatorIsTerminated)
{
    std::string body = "-\n" + std::string(noti::kMaxRecvBody - 2, 'b');
    const auto packets = ReadAll(Packet(10, body, false));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->Field(1).size(), noti::kMaxRecvBody - 2);
}

TEST(PacketReader, MalformedItemListIsDroppedAndTheNextRead)
{
    int nothings = 0;
    const auto packets = ReadAll(Packet(21, "3\n1\x1Bo\x1Bt\n") + Packet(21, "1\n1\x1Bo\x1Bt\n"), &nothings);
    EXPECT_EQ(nothings, 1);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->Items(), (std::vector<Strings>{{"1", "o", "t"}}));
}

TEST(PacketReader, HalfAPacketAtTheEndIsStopped)
{
    const std::string packet = Packet(10, "-\n7");
    EXPECT_TRUE(ReadAll(packet.substr(0, packet.size() - 1)).empty());
}

TEST(PacketReader, AStoppedReaderFinishesWhatItTookButTakesNoMore)
{
    CRingBuffer ring(1024);
    const std::string taken = Packet(10, "-\n1") + Packet(10, "-\n2");
    ASSERT_TRUE(ring.Write(taken.data(), taken.size()));
    win::HANDLE stop = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    CPacketReader reader(&ring);
    ASSERT_EQ(reader.ReadPacket(stop).outcome, CPacketReader::Outcome::Packet); // takes both
    const std::string left = Packet(10, "-\n3");
    ASSERT_TRUE(ring.Write(left.data(), left.size()));
    win::SetEvent(stop);
    CPacketReader::Result second = reader.ReadPacket(stop);
    ASSERT_TRUE(second.packet);
    EXPECT_EQ(second.packet->Field(1), "2");
    EXPECT_EQ(reader.ReadPacket(stop).outcome, CPacketReader::Outcome::Stopped);
    EXPECT_EQ(ring.Count(), left.size());
    win::CloseHandle(stop);
}

} // namespace
