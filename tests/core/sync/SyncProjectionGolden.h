/*
 * Holds the expected texts as plain data, compared character by character with what the projection
 * gives. Spelling therefore counts: object members stand in name order, slashes are escaped, and
 * unset optional members are left out. The test loads the rows into a map, so their order here
 * serves the reader and does not affect the result.
 */
#pragma once
// The projection of the golden library (SyncProjectionGoldenTest.cpp), key
// and value text, in key order.

#include <utility>

// Some values differ from the library on purpose. A thought's `blocks` and a workspace's `cards`,
// `excluded` and `declined` are empty because those entries have keys of their own. `opened`
// repeats `created` for thoughts, and a workspace's view and opening time are fixed values. B2 is
// unchecked in its block text and checked in its task text. B5's second digit is 2 for its
// remembered index 1.
inline constexpr std::pair<const char*, const char*> kGoldenProjection[] = {
    {"block:B1",
     R"({"cells":[],"checked":false,"id":"B1","indent":0,"kind":"paragraph","marks":[{"bold":true,"code":false,"italic":false,"length":3,"start":0}],"text":"Buy bread at https:\/\/bakery.example\/order"})"},
    {"block:B2",
     R"({"cells":[],"checked":false,"id":"B2","indent":1,"kind":"todo","marks":[],"text":"Call the plumber"})"},
    {"block:B3", R"({"cells":[],"checked":false,"id":"B3","indent":0,"kind":"heading1","marks":[],"text":"Later"})"},
    {"block:B4",
     R"({"cells":[],"checked":false,"codeLanguage":"swift","id":"B4","indent":0,"kind":"code","marks":[],"text":"let x = 1 \/ 2"})"},
    {"block:B5", R"({"cells":[],"checked":false,"id":"B5","indent":0,"kind":"quote","marks":[],"text":"Gone"})"},
    {"card:W1:b:B4",
     R"({"card":{"expanded":false,"kept":false,"ref":{"block":{"_0":"B4"}},"suggested":false,"x":300,"y":0},"workspaceID":"W1"})"},
    {"card:W1:t:T1",
     R"({"card":{"expanded":false,"kept":true,"reason":"Mentions the same errands","ref":{"thought":{"_0":"T1"}},"suggested":true,"x":120,"y":-40.5},"workspaceID":"W1"})"},
    {"connection:t:T1|t:T2", R"({"a":{"thought":{"_0":"T2"}},"b":{"thought":{"_0":"T1"}}})"},
    {"declined:W1:t:T2", R"({"ref":{"thought":{"_0":"T2"}},"workspaceID":"W1"})"},
    {"excluded:W1:b:B4", R"({"ref":{"block":{"_0":"B4"}},"workspaceID":"W1"})"},
    {"placement:B1", R"({"position":{"digits":[16384]},"thoughtID":"T1"})"},
    {"placement:B2", R"({"position":{"digits":[32768]},"thoughtID":"T1"})"},
    {"placement:B3", R"({"position":{"digits":[49152]},"thoughtID":"T1"})"},
    {"placement:B4", R"({"position":{"digits":[32768]},"thoughtID":"T2"})"},
    {"placement:B5", R"({"position":{"digits":[32768,2]},"thoughtID":"T2"})"},
    {"task:B2",
     R"({"checked":true,"id":"B2","planning":{"completed":700000200.25,"created":700000100,"planned":{"day":14,"month":3,"year":2023},"reminderFollowsPlan":false,"standalone":false}})"},
    {"thought:T1",
     R"({"blocks":[],"created":700000000.5,"id":"T1","opened":700000000.5,"title":"Errands \/ week 12","titleIsUserChosen":true})"},
    {"thought:T2",
     R"({"blocks":[],"created":6.5e+08,"id":"T2","importedSource":{"batchID":"batch-1","conversionVersion":2,"fingerprint":"f00d","originalPath":"Export\/Page 1.md","pageID":"page-1","provider":"notion"},"opened":6.5e+08,"title":"Title of T2","trashed":700000300})"},
    {"trash:B5", R"(700000400.125)"},
    {"workspace:W1",
     R"({"cards":[],"center":{"thought":{"_0":"T1"}},"curated":false,"declined":[],"excluded":[],"id":"W1","manualTitle":false,"opened":-978307200,"panX":0,"panY":0,"saved":true,"title":"Home","zoom":1})"},
};
