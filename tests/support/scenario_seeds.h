#pragma once
// Scenario sources that seed the dispatcher's and the text readers' fuzz targets; the save
// tests also run them, saving every state they reach.
namespace testing_support {

// The dispatcher's: file "s", which calls "@g:abc" (the fuzz target's second file: the label
// "abc" and a return).
inline const char* const kDispatchSeedSources[] = {
    "file \"s\"\nmsg 1\ntext \"a/p\"\npage\nflag + 3\nreg + 2 1\ngoto \"x\"\nlabel \"x\"\ncall \"@g:abc\"\nreturn\n",
    "file \"s\"\n.if flag + 3\nevent 1\n.else\nevent 2\n.endif\n.if reg 2 >= 1\nwait 3\n.endif\nreturn\n",
    "file \"s\"\nnoterminator\nlabel \"l\"\nbytes 09 09 41\n",
};

// The text readers': file "f", on the layouts "main" (framed) and "novel" (frameless). Source
// text is UTF-8 whatever the build's character set for plain literals.
inline const char* const kTextSeedSources[] = {
    reinterpret_cast<const char*>(u8"file \"f\"\nwindow \"main\"\nmsg 1\ntext \"あ[25かな]ああ/c\"\n"
                                  u8"text \"a<21か>bあ/p\"\npage\nmsg 2\ntext \"[Lあ]/n\"\nwait 0\n"),
    reinterpret_cast<const char*>(u8"file \"f\"\nwindow \"novel\"\nmsg 1\ntext \"あ/r\"\nwindow \"-main\"\n"
                                  u8"window \"\"\ntext \"[x1/\"\n"),
};

}  // namespace testing_support
