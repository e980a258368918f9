# The shipped data files each harness takes as seeds: folders of the data folder (data/_BIN<year>),
# read where they stand by fuzz/run.sh and by the seed tests of the normal build.
set(FUZZ_SHIPPED_SEEDS_rules_fuzz EXPR)
set(FUZZ_SHIPPED_SEEDS_figures_fuzz EXPR)
set(FUZZ_SHIPPED_SEEDS_script_fuzz SQL)
set(FUZZ_SHIPPED_SEEDS_xml_fuzz XMLTEMPL)
set(FUZZ_SHIPPED_SEEDS_mapping_fuzz XMLTEMPL)
set(FUZZ_SHIPPED_SEEDS_layout_fuzz LAYOUT)
set(FUZZ_SHIPPED_SEEDS_layoutprint_fuzz LAYOUT)
set(FUZZ_SHIPPED_SEEDS_importdef_fuzz IMPORT)
set(FUZZ_SHIPPED_SEEDS_svgtemplate_fuzz Print)
set(FUZZ_SHIPPED_SEEDS_attachsums_fuzz IMPORT)
