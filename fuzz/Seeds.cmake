# The shipped data files each harness takes as seeds, where they stand (read by fuzz/run.sh
# and by the seed tests of the normal build).
set(FUZZ_SHIPPED_SEEDS_rules_fuzz data/_BIN2022/EXPR)
set(FUZZ_SHIPPED_SEEDS_figures_fuzz data/_BIN2022/EXPR)
set(FUZZ_SHIPPED_SEEDS_script_fuzz data/_BIN2022/SQL)
set(FUZZ_SHIPPED_SEEDS_xml_fuzz data/_BIN2022/XMLTEMPL)
set(FUZZ_SHIPPED_SEEDS_mapping_fuzz data/_BIN2022/XMLTEMPL)
set(FUZZ_SHIPPED_SEEDS_layout_fuzz data/_BIN2022/LAYOUT)
set(FUZZ_SHIPPED_SEEDS_layoutprint_fuzz data/_BIN2022/LAYOUT)
set(FUZZ_SHIPPED_SEEDS_importdef_fuzz data/_BIN2022/IMPORT)
set(FUZZ_SHIPPED_SEEDS_svgtemplate_fuzz data/_BIN2022/Print)
set(FUZZ_SHIPPED_SEEDS_attachsums_fuzz data/_BIN2022/IMPORT)
