// The one description of the parameters: the options read their numbers in
// full and within their range, and the page's JSON says what the table says.
#include "run/ParameterDescription.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "run/CommandLine.h"

namespace vialpolicy {
namespace {

TEST(ParameterDescription, OptionsReadWholeNumbersWithinTheirRange) {
    struct Case {
        const char* option;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"--return-probability", "0.4", true},    {"--return-probability", "1", true},
        {"--return-probability", "0", true},      {"--return-probability", "4e-1", true},
        {"--return-probability", "1.0000001", false}, {"--return-probability", "-0.1", false},
        {"--return-probability", "", false},      {"--return-probability", " 0.4", false},
        {"--return-probability", "0.4 ", false},  {"--return-probability", "nan", false},
        {"--return-probability", "0,4", false},   {"--demand-ratio", "0", false},
        {"--demand-ratio", "1e-300", true},       {"--demand-ratio", "1e999", false},
        {"--demand-ratio", "inf", false},         {"--opening-weight", "3", true},
        {"--opening-weight", "0x3", false},       {"--session-demand", "1", true},
        {"--session-demand", "0,1", true},        {"--session-demand", "1,", false},
        {"--session-demand", ",1", false},        {"--session-demand", "0", false},
        {"--session-demand", "1;2", false},       {"--session-demand", "1, 2", false},
        {"--price-per-dose", "0", true},          {"--price-per-dose", "-0.5", false},
        {"--keep-open", "3", true},               {"--keep-open", "0", true},
        {"--keep-open", "003", true},             {"--keep-open", "00000000003", true},
        {"--keep-open", "2147483647", true},      {"--keep-open", "2147483648", false},
        {"--keep-open", "-1", false},             {"--keep-open", "3.0", false},            {"--keep-open", " 3", false},
        {"--keep-open", "3x", false},             {"--keep-open", "", false},
        {"--unknown", "1", false},
        // One rule for signs: every option's number may have a "+", and a
        // "-" is a sign its range refuses (-0 is 0).
        {"--return-probability", "+0.5", true},   {"--session-demand", "+1,+1", true},
        {"--keep-open", "+2", true},              {"--keep-open", "-0", true},
        {"--keep-open", "-1", false},             {"--keep-open", "+", false},
        {"--keep-open", "+-2", false},            {"--keep-open", "2.0", false},
        {"--keep-open", "003", true},             {"--keep-open", "00000000003", true},
        {"--keep-open", "2147483647", true},      {"--keep-open", "2147483648", false},
        {"--keep-open", "99999999999999999999999999", false},
        {"--keep-open", " 3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.text);
        ModelParameters params;
        std::string err;
        EXPECT_EQ(applyModelOption(c.option, c.text, params, nullptr, &err), c.accepted) << err;
        EXPECT_EQ(err.empty(), c.accepted);
    }
    // Values land in the model's own fields.
    ModelParameters params;
    std::string err;
    ASSERT_TRUE(applyModelOption("--return-probability", "0.25", params, nullptr, &err));
    ASSERT_TRUE(applyModelOption("--demand-ratio", "1.5", params, nullptr, &err));
    ASSERT_TRUE(applyModelOption("--opening-weight", "2", params, nullptr, &err));
    ASSERT_TRUE(applyModelOption("--session-demand", "3,0,1.5", params, nullptr, &err));
    ASSERT_TRUE(applyModelOption("--price-per-dose", "0.75", params, nullptr, &err));
    EXPECT_EQ(params.returnProbability, 0.25);
    EXPECT_EQ(params.rateRatio, 1.5);
    EXPECT_EQ(params.openingSlotWeight, 2.0);
    EXPECT_EQ(params.sessionDemand, (std::vector<double>{3.0, 0.0, 1.5}));
    EXPECT_EQ(params.pricePerDose, 0.75);
    ASSERT_TRUE(applyModelOption("--keep-open", "00000000003", params, nullptr, &err));
    EXPECT_EQ(params.keepOpen, 3);
    ASSERT_TRUE(applyModelOption("--keep-open", "+2147483647", params, nullptr, &err));
    EXPECT_EQ(params.keepOpen, 2147483647);
}

// A refusal says the range whole, and echoes a value as long as a page by
// its start and its length.
TEST(ParameterDescription, RefusalsSayTheRangeAndEchoALongValueShortly) {
    ModelParameters params;
    std::string err;
    EXPECT_FALSE(applyModelOption("--keep-open", "2147483648", params, nullptr, &err));
    EXPECT_EQ(err, "--keep-open takes a whole number of sessions, 0 to 2147483647; read: 2147483648");
    const std::string page(120000, '7');
    EXPECT_FALSE(applyModelOption("--keep-open", page, params, nullptr, &err));
    EXPECT_EQ(err, "--keep-open takes a whole number of sessions, 0 to 2147483647; read: " + std::string(48, '7') +
                       "... (120000 characters)");
}

// What a report lists as the options set: only those off their default, in
// the table's order, each as a command line gives it, and each text read back
// by its option to the very value it was written from.
TEST(ParameterDescription, OptionsSetAreWrittenAsTheCommandLineReadsThem) {
    EXPECT_TRUE(modelOptionsSet(ModelParameters{}).empty());

    ModelParameters params;
    // The fields are set in the reverse of the expected order, so the list can only match if its
    // order comes from the table.
    params.pricePerDose = 0.0;  // a price of nothing is still a price
    // A third has no finite decimal form. Its sixteen digits below are enough to read back the
    // same double, which the exact comparisons at the end rely on.
    params.sessionDemand = {3.0, 1.0 / 3.0, 0.0};
    params.openingSlotWeight = 0.5;
    params.rateRatio = 1.2;
    params.returnProbability = 0.1;
    const std::vector<std::string> set = modelOptionsSet(params);
    const std::vector<std::string> expected{"--return-probability 0.1", "--demand-ratio 1.2", "--opening-weight 0.5",
                                            "--session-demand 3,0.3333333333333333,0", "--price-per-dose 0"};
    EXPECT_EQ(set, expected);

    ModelParameters read;
    for (const std::string& given : set) {
        // The first space parts option from value: "--demand-ratio 1.2" splits at index 14. This
        // needs list values written without blanks, which the option would refuse anyway.
        const std::size_t space = given.find(' ');
        std::string err;
        ASSERT_TRUE(applyModelOption(given.substr(0, space), given.substr(space + 1), read, nullptr, &err)) << err;
    }
    EXPECT_EQ(read.returnProbability, params.returnProbability);
    EXPECT_EQ(read.rateRatio, params.rateRatio);
    EXPECT_EQ(read.openingSlotWeight, params.openingSlotWeight);
    EXPECT_EQ(read.sessionDemand, params.sessionDemand);
    EXPECT_EQ(read.pricePerDose, params.pricePerDose);

    // One option off its default, the others not listed.
    ModelParameters one;
    one.rateRatio = 0.9;
    EXPECT_EQ(modelOptionsSet(one), std::vector<std::string>{"--demand-ratio 0.9"});
}

// The model's defaults are the description's: an option's default text,
// read over any other value, sets the value the model starts with (a model
// with no option set lists none), and the converted arguments set no option.
TEST(ParameterDescription, EachOptionsDefaultIsTheModelsOwn) {
    EXPECT_TRUE(modelOptionsSet(ModelParameters{}).empty());
    for (std::size_t p = positionalParameterCount; p < parameterDescriptions.size(); ++p) {
        const ParameterDescription& entry = parameterDescriptions[p];
        if (entry.defaultText.empty()) {
            continue;  // no value when not given (a list, a price)
        }
        SCOPED_TRACE(entry.name);
        ModelParameters params;
        std::string err;
        ASSERT_TRUE(entry.read("0.5", params, &err) || entry.read("7", params, &err)) << err;
        std::string text;
        ASSERT_TRUE(entry.write(params, &text));  // off its default
        ASSERT_TRUE(entry.read(entry.defaultText, params, &err)) << err;
        EXPECT_FALSE(entry.write(params, &text)) << text;
    }
    const ModelParameters converted =
        convertArguments(copyArgumentTexts(std::array<const char*, 6>{"4", "30", "6", "5", "12", "2"}.data()));
    EXPECT_TRUE(modelOptionsSet(converted).empty());
    EXPECT_EQ(argumentSynopsis(), "SESSIONS DEMAND VIALS VIAL_SIZE SLOTS OPENING_SLOTS");
}

TEST(ParameterDescription, ArgumentsKeepTheirPlacesAndTheGridItsNames) {
    const char* const names[] = {"sessions", "demand", "vials", "vial_size", "slots", "opening_slots"};
    // Positions count from 1 and the names array from 0, hence the position - 1 below.
    for (int position = 1; position <= 6; ++position) {
        EXPECT_EQ(positionalParameter(position).position, position);
        EXPECT_EQ(positionalParameter(position).name, names[position - 1]);
        EXPECT_TRUE(positionalParameter(position).option.empty());
    }
    // After the positional entries come the options, marked by position 0, just as an empty option
    // marks a positional entry.
    for (std::size_t p = positionalParameterCount; p < parameterDescriptions.size(); ++p) {
        const ParameterDescription& entry = parameterDescriptions[p];
        EXPECT_EQ(entry.position, 0);
        // Addresses are compared, so both lookups must return the table's own entry and not an
        // equal copy.
        EXPECT_EQ(findParameterByOption(entry.option), &entry);
        EXPECT_EQ(findParameterByName(entry.name), &entry);
        // "--return-probability" is the column "return_probability".
        std::string column(entry.option.substr(2));
        for (char& c : column) {
            c = c == '-' ? '_' : c;
        }
        EXPECT_EQ(column, entry.name);
    }
}

// Every bound between parameters names entries that hold a number to
// compare, and is one the check of a run reads: an argument's bound up to
// another with its range, the demand's one patient per slot with the slot
// probabilities, the others after the ranges.
TEST(ParameterDescription, BoundsBetweenParametersNameEntriesTheChecksRead) {
    std::size_t bounds = 0;
    for (const ParameterDescription& entry : parameterDescriptions) {
        for (const ParameterRelation& relation : entry.relations) {
            SCOPED_TRACE(std::string(entry.name) + " and " + std::string(relation.other));
            ++bounds;
            ASSERT_NE(entry.number, nullptr);
            const ParameterDescription* other = findParameterByName(relation.other);
            ASSERT_NE(other, nullptr);
            EXPECT_NE(other->number, nullptr);
            EXPECT_NE(other, &entry);
            EXPECT_EQ(relation.kind == RelationKind::atMostProduct, !relation.times.empty());
            if (relation.kind == RelationKind::atMostProduct) {
                ASSERT_NE(findParameterByName(relation.times), nullptr);
                EXPECT_NE(findParameterByName(relation.times)->number, nullptr);
                EXPECT_EQ(entry.name, "demand");
            }
            if (relation.kind == RelationKind::atMost) {
                EXPECT_NE(entry.position, 0);
                EXPECT_LT(other->position, entry.position);  // its bound is checked first
            }
            if (relation.kind == RelationKind::onlyWithDefault) {
                EXPECT_NE(other->write, nullptr);  // an option, with a default
            }
        }
    }
    EXPECT_EQ(bounds, 7u);
}

TEST(ParameterDescription, TheJsonForThePageHoldsEveryEntry) {
    const std::string json = parameterDescriptionsJson();
    EXPECT_EQ(json.front(), '[');
    for (const ParameterDescription& entry : parameterDescriptions) {
        EXPECT_NE(json.find("{\"name\":\"" + std::string(entry.name) + "\""), std::string::npos) << entry.name;
    }
    EXPECT_NE(json.find("\"name\":\"return_probability\",\"label\":\"Turned-away patients coming back\",\"unit\":\"\","),
              std::string::npos);
    EXPECT_NE(json.find("\"kind\":\"real\",\"minimum\":0,\"minimumExcluded\":false,\"maximum\":1,\"default\":\"0\","
                        "\"option\":\"--return-probability\",\"position\":0,\"relations\":[]}"),
              std::string::npos)
        << json;
    // The bounds between parameters, for the form's own checks.
    for (const char* relations :
         {"\"position\":2,\"relations\":[{\"kind\":\"atMostProduct\",\"other\":\"sessions\",\"times\":\"slots\"}]}",
          "\"position\":5,\"relations\":[{\"kind\":\"oneOrMoreWith\",\"other\":\"sessions\",\"times\":\"\"}]}",
          "\"position\":6,\"relations\":[{\"kind\":\"atMost\",\"other\":\"slots\",\"times\":\"\"}]}",
          "\"option\":\"--session-demand\",\"position\":0,\"relations\":[{\"kind\":\"onlyWithDefault\","
          "\"other\":\"demand_ratio\",\"times\":\"\"},{\"kind\":\"onePer\",\"other\":\"sessions\",\"times\":\"\"}]}"}) {
        EXPECT_NE(json.find(relations), std::string::npos) << relations;
    }
    EXPECT_NE(json.find("\"kind\":\"list\""), std::string::npos);
    EXPECT_NE(json.find("\"maximum\":null"), std::string::npos);
    EXPECT_NE(json.find("\"help\":\"each patient turned away comes back at the next session's opening"),
              std::string::npos);
}

}  // namespace
}  // namespace vialpolicy
