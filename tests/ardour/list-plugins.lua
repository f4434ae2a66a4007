-- Prints the Brisomel plug-ins in Ardour's own plug-in list, one line each
-- ("found: <type> <name>"), for scripts that check where Ardour finds an
-- installed build.  Run by tests/ardour/run-luasession.sh with WORK set.
local T = dofile (os.getenv ("BRISOMEL_ARDOUR_LIB"))
T.start_engine ()
if not create_session (os.getenv ("WORK") .. "/session", "list", 48000) then T.fail ("no session") end
local names = { [ARDOUR.PluginType.LXVST] = "LXVST", [ARDOUR.PluginType.VST3] = "VST3", [ARDOUR.PluginType.LV2] = "LV2" }
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
	if string.find (p.name, "Brisomel", 1, true) then
		print ("found: " .. (names[p.type] or tostring (p.type)) .. " " .. p.name)
	end
end
close_session ()
print ("DONE")
