// The publisher's pieces that need no broker: the URL, the message of a
// row, the window of unacknowledged rows and reading the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "publish/Publish_target.h"
#include "publish/Publish_window.h"
#include "publish/Published_state.h"
#include "publish/Row_message.h"
#include "publish/Row_source.h"
#include "support/Temp_dir.h"
#include "support/Test_env.h"
#include "view/Measure_table.h"

namespace {

std::string header()
{
    std::string text;
    Tmeasure_table::header_text(&text);
    return text;
}

const char ROW_1[] = "1607337600;07.12.2020 10:40:00;0;12.345;-;-1.500;3.210;18.52;0.125;-;-;4.000;";
const char ROW_2[] = "1607337610;07.12.2020 10:40:10;0;12.346;-;-;3.211;18.53;-;-;-;-;";
const char ROW_3[] = "1607337620;07.12.2020 10:40:20;0;12.347;-;-;3.212;18.54;-;-;-;-;";

TEST(Publish_target, ReadsTheUrlOrSaysWhatIsWrong)
{
    set_test_env("LUMO2_MQTT_PASSWORD", nullptr);
    struct Tcase {
        const char* url;
        bool tls;
        const char* user;
        const char* password;
        const char* host;
        int port;
        const char* prefix;
    };
    for (const Tcase& c : std::vector<Tcase>{
             {"mqtt://broker.example/tracer", false, "", "", "broker.example", 1883, "tracer"},
             {"mqtts://field:s3cret@10.0.0.5:9000/a/b", true, "field", "s3cret", "10.0.0.5", 9000, "a/b"},
             {"mqtt://u%40x:p%3Aw%2F@[::1]:1884/t", false, "u@x", "p:w/", "::1", 1884, "t"},
             {"mqtts://only-user@host/t", true, "only-user", "", "host", 8883, "t"},
         }) {
        Tpublish_target target;
        std::string error;
        ASSERT_TRUE(read_publish_target({c.url, "s1", ""}, &target, &error)) << c.url << ": " << error;
        EXPECT_EQ(target.tls, c.tls) << c.url;
        EXPECT_EQ(target.user, c.user) << c.url;
        EXPECT_EQ(target.password, c.password) << c.url;
        EXPECT_EQ(target.host, c.host) << c.url;
        EXPECT_EQ(target.port, c.port) << c.url;
        EXPECT_EQ(target.prefix, c.prefix) << c.url;
        EXPECT_EQ(target.row_topic(), std::string(c.prefix) + "/s1/row");
    }

    const Ttemp_dir dir;
    struct Tbad {
        Tpublish_options options;
        std::string error;
    };
    const std::string form = "mqtt://[USER[:PASSWORD]@]HOST[:PORT]/PREFIX or mqtts://...";
    for (const Tbad& c : std::vector<Tbad>{
             {{"http://host/t", "s", ""}, "--publish: unknown scheme \"http\", expects mqtt:// or mqtts://"},
             {{"host/t", "s", ""}, std::string("--publish: \"host/t\" is not ") + form},
             {{"mqtt://host", "s", ""}, std::string("--publish: \"mqtt://host\" is not ") + form},
             {{"mqtt://host:0/t", "s", ""}, std::string("--publish: \"mqtt://host:0/t\" is not ") + form},
             {{"mqtt://host:99999/t", "s", ""}, std::string("--publish: \"mqtt://host:99999/t\" is not ") + form},
             {{"mqtt://:pw@host/t", "s", ""}, std::string("--publish: \"mqtt://:pw@host/t\" is not ") + form},
             {{"mqtt://u:%zz@host/t", "s", ""}, std::string("--publish: \"mqtt://u:%zz@host/t\" is not ") + form},
             {{"mqtt://host/", "s", ""}, "--publish: the topic prefix \"\" must not be empty, begin or end with \"/\" or hold \"+\" or \"#\""},
             {{"mqtt://host/a/#", "s", ""}, "--publish: the topic prefix \"a/#\" must not be empty, begin or end with \"/\" or hold \"+\" or \"#\""},
             {{"mqtt://host/t", "a/b", ""}, "--station: \"a/b\" must not be empty or hold \"/\", \"+\" or \"#\""},
             {{"mqtts://host/t", "s", dir.file("missing.pem")}, "--ca: \"" + dir.file("missing.pem") + "\" cannot be read"},
             {{"mqtt://host/t", "s", dir.path}, "--ca: \"" + dir.path + "\" cannot be read"},
         }) {
        Tpublish_target target;
        std::string error;
        EXPECT_FALSE(read_publish_target(c.options, &target, &error)) << c.options.url;
        EXPECT_EQ(error, c.error);
    }
}

TEST(Publish_target, PasswordFromTheEnvironmentAndStationFromTheHost)
{
    set_test_env("LUMO2_MQTT_PASSWORD", "from-env");
    Tpublish_target target;
    std::string error;
    ASSERT_TRUE(read_publish_target({"mqtt://field@host/t", "", ""}, &target, &error)) << error;
    EXPECT_EQ(target.password, "from-env");
    EXPECT_FALSE(target.station.empty()) << "the host name stands in for --station";
    ASSERT_TRUE(read_publish_target({"mqtt://field:given@host/t", "s", ""}, &target, &error)) << error;
    EXPECT_EQ(target.password, "given") << "the URL's password wins";
    set_test_env("LUMO2_MQTT_PASSWORD", nullptr);
}

TEST(Row_message, NumbersAreTheCellsTextAndMissingValuesNull)
{
    std::string json;
    std::string error;
    ASSERT_TRUE(row_message(ROW_1, "spring \"S1\"", 7, &json, &error)) << error;
    EXPECT_EQ(json,
              "{\"station\":\"spring \\\"S1\\\"\",\"seq\":7,\"time\":1607337600,\"utc\":\"2020-12-07T10:40:00Z\","
              "\"delta_mV\":{\"A\":12.345,\"B\":null,\"C\":-1.500,\"T\":3.210},"
              "\"ppb\":{\"A\":0.125,\"B\":null,\"C\":null},\"ntu\":4.000,\"temp_C\":18.52}");

    for (const char* bad : {"1607337600;07.12.2020 10:40:00;0;12.345;", "x;07.12.2020 10:40:00;0;1;-;-;-;-;-;-;-;-;",
                            "1607337600;07.12.2020 10:40:00;0;nan;-;-;-;-;-;-;-;-;"})
        EXPECT_FALSE(row_message(bad, "s", 1, &json, &error)) << bad;
}

TEST(Publish_window, AcknowledgedRowMovesOnlyOverAnUnbrokenRun)
{
    Tpublish_window window(3);
    window.reset(10, "t10");
    window.sent(101, 11, 1100, "t11");
    window.sent(102, 12, 1200, "t12");
    window.sent(103, 13, 1300, "t13");
    EXPECT_TRUE(window.full());
    EXPECT_FALSE(window.acknowledge(103)) << "13 before 11 and 12";
    EXPECT_FALSE(window.acknowledge(102));
    EXPECT_EQ(window.acknowledged(), 10u);
    EXPECT_TRUE(window.acknowledge(101));
    EXPECT_EQ(window.acknowledged(), 13u);
    EXPECT_EQ(window.acknowledged_timestamp(), "t13");
    EXPECT_TRUE(window.empty());

    // An acknowledgement that overtakes its sent(), and a row passed over.
    EXPECT_FALSE(window.acknowledge(201));
    window.sent(201, 14, 1400, "t14");
    EXPECT_EQ(window.acknowledged(), 14u);
    window.sent(202, 15, 1500, "t15");
    window.pass_over(16, 1600, "t16");
    window.sent(203, 17, 1700, "t17");
    EXPECT_TRUE(window.acknowledge(202));
    EXPECT_EQ(window.acknowledged(), 16u);

    // A broken connection: everything after the acknowledged row again,
    // and the old message ids mean nothing any more.
    unsigned long seq = 0;
    uint64_t offset = 0;
    ASSERT_TRUE(window.resume_point(&seq, &offset));
    EXPECT_EQ(seq, 17u);
    EXPECT_EQ(offset, 1700u);
    EXPECT_FALSE(window.acknowledge(203));
    window.sent(1, 17, 1700, "t17");
    EXPECT_EQ(window.acknowledged(), 16u) << "an id of the old connection acknowledged the new message";
    EXPECT_TRUE(window.acknowledge(1));
    EXPECT_FALSE(window.resume_point(&seq, &offset));
}

TEST(Row_source, TakesOnlyCompleteRowsAndGoesOnAfterTheAcknowledgedOne)
{
    const Ttemp_dir dir;
    const std::string table = dir.file("t.csv");
    dir.write("t.csv", header() + ROW_1 + "\r\n" + ROW_2 + "\r\n" + "1607337620;07.12.20");
    Trow_source source;
    bool matched = false;
    std::string error;
    ASSERT_TRUE(source.open(table, {}, &matched, &error)) << error;
    EXPECT_TRUE(matched);
    std::vector<Tstored_row> rows;
    ASSERT_TRUE(source.read(10, &rows, &error));
    ASSERT_EQ(rows.size(), 2u) << "the row being written is not taken";
    EXPECT_EQ(rows[0].seq, 1u);
    EXPECT_EQ(rows[0].line, ROW_1);
    EXPECT_EQ(rows[1].seq, 2u);
    EXPECT_EQ(rows[1].offset, header().size() + sizeof ROW_1 + 1);

    dir.write("t.csv", header() + ROW_1 + "\r\n" + ROW_2 + "\r\n" + ROW_3 + "\r\n");
    rows.clear();
    ASSERT_TRUE(source.read(10, &rows, &error));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].seq, 3u);
    EXPECT_EQ(rows[0].line, ROW_3);

    // After a restart: past the acknowledged row when it is the table's,
    // from the first row when the table was begun afresh.
    ASSERT_TRUE(source.open(table, {2, "1607337610"}, &matched, &error));
    EXPECT_TRUE(matched);
    EXPECT_EQ(source.next_seq(), 3u);
    for (const Tpublished_state& stale : {Tpublished_state{2, "1607337000"}, Tpublished_state{9, "1607337610"}}) {
        ASSERT_TRUE(source.open(table, stale, &matched, &error));
        EXPECT_FALSE(matched) << stale.seq;
        EXPECT_EQ(source.next_seq(), 1u);
        rows.clear();
        ASSERT_TRUE(source.read(1, &rows, &error));
        EXPECT_EQ(rows.at(0).line, ROW_1);
    }

    // A row longer than the few bytes read for one row at a time.
    Tmeasure_row wide = {1607337630, {3e38f, -3e38f, 3e38f, -3e38f}, 18.5f, {3e38f, 3e38f, 3e38f}, 3e38f};
    std::string wide_line;
    Tmeasure_table::row_text(wide, &wide_line);
    ASSERT_GT(wide_line.size(), 300u);
    dir.write("t.csv", header() + ROW_1 + "\r\n" + ROW_2 + "\r\n" + ROW_3 + "\r\n" + wide_line + ROW_1 + "\r\n");
    ASSERT_TRUE(source.open(table, {3, "1607337620"}, &matched, &error));
    for (const std::string& expected : {wide_line.substr(0, wide_line.size() - 2), std::string(ROW_1)}) {
        rows.clear();
        ASSERT_TRUE(source.read(1, &rows, &error)) << error;
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].line, expected);
    }

    dir.write("other.csv", "Time;Value\r\n1;2\r\n");
    EXPECT_FALSE(source.open(dir.file("other.csv"), {}, &matched, &error));
    EXPECT_EQ(error, "not a measurement table: line 1 is not the table's header");
}

TEST(Published_state, KeptBesideTheTableAndReadBack)
{
    const Ttemp_dir dir;
    const std::string table = dir.file("t.csv");
    Tpublished_state state{5, "x"};
    std::string error;
    ASSERT_TRUE(read_published_state(table, &state, &error)) << "none yet";
    EXPECT_EQ(state.seq, 0u);
    ASSERT_TRUE(write_published_state(table, {60480, "1607337610"}, &error)) << error;
    EXPECT_EQ(dir.read("t.csv.published"), "acknowledged 60480 1607337610\n");
    ASSERT_TRUE(read_published_state(table, &state, &error));
    EXPECT_EQ(state.seq, 60480u);
    EXPECT_EQ(state.timestamp, "1607337610");
    for (const char* damaged : {"", "acknowledged 12\n", "acknowledged x 1\n", "acknowledged 12 1"}) {
        dir.write("t.csv.published", damaged);
        EXPECT_FALSE(read_published_state(table, &state, &error)) << damaged;
        EXPECT_EQ(state.seq, 0u);
    }
}

}  // namespace
