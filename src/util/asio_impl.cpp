// Asio's and Beast's compiled parts, built once here: with *_SEPARATE_COMPILATION the files
// that use them see only declarations instead of compiling the same bodies over again.
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
