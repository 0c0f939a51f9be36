// The store's test fixtures (temporary library, recording neighbours), built
// into this test program as well.
#include "../store/StoreTestSupport.cpp"
