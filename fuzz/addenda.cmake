# Tender bills of unknown origin read for a comparison.
varnok_fuzz_target(fuzz_tender_bill tender_bill_fuzz.cpp tender_bill varnok_addenda)
